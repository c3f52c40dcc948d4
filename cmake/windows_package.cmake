# The `package` target of the Windows builds: the programs (both loaders) and
# norvrt.dll with README.md (and LICENSE) in one zip, norv-win32.zip (norv-win64.zip for the
# 64-bit build), in the build folder. The programs are already stripped when linked.
if(WIN32 AND TARGET norv_wrapper AND TARGET norv_loader AND TARGET norv_loader_static
   AND TARGET norvw AND TARGET norvrt)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(norv_package_name norv-win64)
  else()
    set(norv_package_name norv-win32)
  endif()
  set(norv_package_docs "${PROJECT_SOURCE_DIR}/README.md")
  set(norv_package_doc_names README.md)
  if(EXISTS "${PROJECT_SOURCE_DIR}/LICENSE")
    list(APPEND norv_package_docs "${PROJECT_SOURCE_DIR}/LICENSE")
    list(APPEND norv_package_doc_names LICENSE)
  endif()
  set(stage "${CMAKE_BINARY_DIR}/package/${norv_package_name}")
  set(zip "${CMAKE_BINARY_DIR}/${norv_package_name}.zip")
  add_custom_command(OUTPUT "${zip}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${stage}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}"
    COMMAND ${CMAKE_COMMAND} -E copy
            $<TARGET_FILE:norv_wrapper> $<TARGET_FILE:norv_loader>
            $<TARGET_FILE:norv_loader_static> $<TARGET_FILE:norvw>
            $<TARGET_FILE:norvrt> ${norv_package_docs} "${stage}"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${zip}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${stage}" ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip
            $<TARGET_FILE_NAME:norv_wrapper> $<TARGET_FILE_NAME:norv_loader>
            $<TARGET_FILE_NAME:norv_loader_static> $<TARGET_FILE_NAME:norvw>
            $<TARGET_FILE_NAME:norvrt> ${norv_package_doc_names}
    DEPENDS norv_wrapper norv_loader norv_loader_static norvw norvrt ${norv_package_docs}
    COMMENT "Packing ${norv_package_name}.zip"
    VERBATIM)
  add_custom_target(package DEPENDS "${zip}")
endif()
