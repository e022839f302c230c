target_link_libraries(bench_${name} PRIVATE qv_engine_render qv_engine_ui qv_engine_text)
