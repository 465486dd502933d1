# Root only (a network namespace of its own, as the voice tests make), with node, PulseAudio
# and pulseaudio-utils; otherwise it reports why and measures nothing. The share cases want an
# X server of the preset's size (DISPLAY); without one they share the offscreen screen.
ostrim_add_bench(voice_send LIBS ostrim_voice_api ostrim_feature_voice ostrim_devbackend Qt6::Gui Qt6::Test QCoro6::Core)
target_sources(bench_voice_send PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/voice_room/test_network.cpp)
target_include_directories(bench_voice_send PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/core/voice_room)
target_compile_definitions(bench_voice_send PRIVATE OSTRIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_voice_send ostrim_media)
