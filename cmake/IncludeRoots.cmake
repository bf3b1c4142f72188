# A library's include root holds links to its own folders only, so that its code and its
# users include "folder/Header.h" from the folders of the libraries they link, and an
# include that reaches into a layer above (or beside) fails to compile.
function(kivo_include_root target)
    set(root "${CMAKE_BINARY_DIR}/include-roots/${target}")
    file(MAKE_DIRECTORY "${root}")
    foreach(folder IN LISTS ARGN)
        get_filename_component(name "${folder}" NAME)
        file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${folder}" "${root}/${name}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()
