target_link_libraries(bench_${name} PRIVATE qv_engine_render)
