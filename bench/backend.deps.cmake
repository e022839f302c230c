target_link_libraries(bench_${name} PRIVATE qv_backend qv_engine_web qv_game_dto)
