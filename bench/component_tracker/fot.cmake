target_sources(component-tracker PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fot.cpp)
target_link_libraries(component-tracker PRIVATE fot)
