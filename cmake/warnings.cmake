# Warnings are errors in the project's own code (not in GoogleTest's).
function(tarvimotor_strict_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /WX)
        # The C runtime's portable calls (fopen, strncpy) are meant.
        target_compile_definitions(${target} PRIVATE _CRT_SECURE_NO_WARNINGS)
    else()
        # A null pointer is nullptr, never 0.
        target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
                               $<$<COMPILE_LANGUAGE:CXX>:-Wzero-as-null-pointer-constant>)
    endif()
endfunction()
