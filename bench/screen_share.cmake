# Needs an X server of 1600x1000 (Xvfb): run it with DISPLAY set; without one it measures
# Qt's own grab on the offscreen screen.
ostrim_add_bench(screen_share LIBS ostrim_voice_api Qt6::Gui)
