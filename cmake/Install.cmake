# What `cmake --install` puts under the prefix for host programs: the library
# (with its soname), its one header, a pkg-config file and a CMake package,
# so a host needs either
#   pkg-config --cflags --libs engine
# or
#   find_package(engine REQUIRED)  and  target_link_libraries(host engine::engine OpenGL::GL)
# as the README shows (tests/install/run.sh runs its lines).

include(CMakePackageConfigHelpers)

install(TARGETS engine EXPORT engineTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/engine.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(ENGINE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/engine)
install(EXPORT engineTargets NAMESPACE engine:: DESTINATION ${ENGINE_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/engineConfig.cmake.in
  ${CMAKE_BINARY_DIR}/engineConfig.cmake INSTALL_DESTINATION ${ENGINE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/engineConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/engineConfig.cmake ${CMAKE_BINARY_DIR}/engineConfigVersion.cmake
  DESTINATION ${ENGINE_CMAKE_DIR})

# The pkg-config file finds the prefix from where it lies, so it holds for
# any --prefix given at install time. Its Libs carry the library's folder as
# an rpath too: a program linked with them starts without LD_LIBRARY_PATH.
file(RELATIVE_PATH ENGINE_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${CMAKE_SOURCE_DIR}/cmake/engine.pc.in ${CMAKE_BINARY_DIR}/engine.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/engine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
