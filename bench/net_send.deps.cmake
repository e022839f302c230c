target_link_libraries(bench_${name} PRIVATE qv_net_core qv_net_crypto qv_net_transport qv_net_wire)
