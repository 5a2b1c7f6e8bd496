# Debian packages the engine links (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
pkg_check_modules(ENGINE_PKG REQUIRED IMPORTED_TARGET glfw3 glew sdl2 sndfile minizip zlib stb x11)

find_library(GLU_LIBRARY GLU REQUIRED)
find_library(SOIL_LIBRARY SOIL REQUIRED)  # libsoil-dev ships no pkg-config file
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_file(IMGUI_ARCHIVE libimgui.a PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib REQUIRED)

add_library(engine_deps INTERFACE)
target_include_directories(engine_deps INTERFACE ${IMGUI_INCLUDE_DIR} /usr/include/glm)
target_link_libraries(engine_deps INTERFACE PkgConfig::ENGINE_PKG OpenGL::GL ${GLU_LIBRARY} ${SOIL_LIBRARY} dl pthread)

# Only Dear ImGui's core objects go into the library (the archive also carries
# backends for other platforms whose symbols would stay unresolved). They keep
# default visibility, so hosts draw through the engine's copy.
set(IMGUI_CORE_NAMES imgui.o imgui_draw.o imgui_widgets.o imgui_tables.o imgui_demo.o)
set(IMGUI_OBJECT_DIR ${CMAKE_BINARY_DIR}/imgui-objects)
set(IMGUI_CORE_OBJECTS "")
foreach(obj ${IMGUI_CORE_NAMES})
  list(APPEND IMGUI_CORE_OBJECTS ${IMGUI_OBJECT_DIR}/${obj})
endforeach()
add_custom_command(
  OUTPUT ${IMGUI_CORE_OBJECTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${IMGUI_OBJECT_DIR}
  COMMAND ${CMAKE_COMMAND} -E chdir ${IMGUI_OBJECT_DIR} ${CMAKE_AR} x ${IMGUI_ARCHIVE} ${IMGUI_CORE_NAMES}
  DEPENDS ${IMGUI_ARCHIVE}
  COMMENT "Extracting Dear ImGui core objects")
set_source_files_properties(${IMGUI_CORE_OBJECTS} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
add_custom_target(imgui_objects DEPENDS ${IMGUI_CORE_OBJECTS})
