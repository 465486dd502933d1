ostrim_add_bench(backend_scale LIBS ostrim_devbackend Qt6::Network)
