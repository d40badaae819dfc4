target_sources(component-tracker PRIVATE ${CMAKE_CURRENT_LIST_DIR}/detector.cpp)
target_link_libraries(component-tracker PRIVATE detector)
