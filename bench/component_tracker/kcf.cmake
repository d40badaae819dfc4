target_sources(component-tracker PRIVATE ${CMAKE_CURRENT_LIST_DIR}/kcf.cpp)
target_link_libraries(component-tracker PRIVATE kcf)
