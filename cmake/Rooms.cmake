# Rooms: the folders of a library, each an object library that sees and links only the rooms
# below it, so that the build itself refuses an arrow that points up.
#
#   kalvento_add_room(<target> FOLDER <folder> [BELOW <room>...] [EXCLUDE_FROM_ALL]
#                     SOURCES <file>...)
#
# - An include: the room compiles in a view of the source tree (<build>/rooms/<target>/) that
#   holds links to its own folder and to the folders of the rooms below it, and to nothing else,
#   so that a header of a room above, of another library or of the tests is not there to be
#   found. <target>_headers compiles every header of the room in the same view, those that no
#   source of the room includes too.
# - A call: <target>_links is a program of the room's objects and of the rooms' below it alone,
#   which does not link where the room uses a function or a variable that only a room above it
#   defines.
#
# A room's own libraries (its usage requirements) are linked to <target> after this call; they
# reach its check program too. The library the programs link is made of the rooms' objects.
function(kalvento_add_room target)
    cmake_parse_arguments(PARSE_ARGV 1 ROOM "EXCLUDE_FROM_ALL" "FOLDER" "BELOW;SOURCES")
    if(NOT ROOM_FOLDER OR NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${ROOM_FOLDER})
        message(FATAL_ERROR "room ${target}: FOLDER must be a folder of the source tree")
    endif()
    set(exclude)
    if(ROOM_EXCLUDE_FROM_ALL)
        set(exclude EXCLUDE_FROM_ALL)
    endif()

    # What the room sees: its folder and the folders of every room below it; what it links:
    # every room below it.
    set(folders ${ROOM_FOLDER})
    set(below)
    foreach(room IN LISTS ROOM_BELOW)
        get_target_property(room_folders ${room} KALVENTO_ROOM_FOLDERS)
        get_target_property(room_below ${room} KALVENTO_ROOM_BELOW)
        if(NOT room_folders)
            message(FATAL_ERROR "room ${target}: ${room}, below it, is no room")
        endif()
        list(APPEND folders ${room_folders})
        list(APPEND below ${room} ${room_below})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    list(REMOVE_DUPLICATES below)

    # The view: links made at configure time, and those of folders no longer seen taken away
    # (file(REMOVE) takes the link, never what it points to).
    set(view ${CMAKE_BINARY_DIR}/rooms/${target})
    set(record ${CMAKE_BINARY_DIR}/rooms/${target}.folders)
    set(recorded)
    if(EXISTS ${record})
        file(STRINGS ${record} recorded)
    endif()
    foreach(folder IN LISTS recorded)
        if(NOT folder IN_LIST folders AND IS_SYMLINK ${view}/${folder})
            file(REMOVE ${view}/${folder})
        endif()
    endforeach()
    foreach(folder IN LISTS folders)
        if(NOT IS_SYMLINK ${view}/${folder})
            get_filename_component(parent ${view}/${folder} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
        endif()
    endforeach()
    string(REPLACE ";" "\n" folder_lines "${folders}")
    file(CONFIGURE OUTPUT ${record} CONTENT "${folder_lines}\n")

    add_library(${target} OBJECT ${exclude} ${ROOM_SOURCES})
    target_include_directories(${target} PRIVATE ${view})
    target_link_libraries(${target} PUBLIC ${ROOM_BELOW})
    set_target_properties(${target} PROPERTIES KALVENTO_ROOM_FOLDERS "${folders}"
                                               KALVENTO_ROOM_BELOW "${below}")
    kalvento_set_warnings(${target})

    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${ROOM_FOLDER}/*.h)
    set(includes "// Every header of ${ROOM_FOLDER}, in the view of its room.\n")
    foreach(header IN LISTS headers)
        string(APPEND includes "#include \"${header}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${view}-headers.cpp CONTENT "${includes}")
    add_library(${target}_headers OBJECT ${exclude} ${view}-headers.cpp)
    target_include_directories(${target}_headers PRIVATE ${view})
    target_link_libraries(${target}_headers PRIVATE ${target})
    kalvento_set_warnings(${target}_headers)

    file(CONFIGURE OUTPUT ${view}-links.cpp CONTENT "int main() {}\n")
    add_executable(${target}_links ${exclude} ${view}-links.cpp)
    target_link_libraries(${target}_links PRIVATE ${target} ${below})
    set_target_properties(${target}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                     ${CMAKE_BINARY_DIR}/rooms)
endfunction()

# Fails the configuration where a source or a header under <folder> lies in none of the rooms, or
# deeper than a room's own folder.
function(kalvento_check_rooms folder)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
         ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(JOIN ARGN "|" rooms)
    list(JOIN ARGN ", " named)
    foreach(file IN LISTS files)
        if(NOT file MATCHES "^(${rooms})/[^/]+$")
            message(FATAL_ERROR "${folder}/${file} lies in none of the rooms ${named}")
        endif()
    endforeach()
endfunction()
