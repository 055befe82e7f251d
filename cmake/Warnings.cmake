# Every project target links velmora_options: warnings, optional -Werror and sanitizers.
add_library(velmora_options INTERFACE)
target_include_directories(velmora_options INTERFACE ${PROJECT_SOURCE_DIR})
# -Woverloaded-virtual: a member that hides a base class's virtual of the same name
# with another signature (an override gone wrong) otherwise compiles without a word.
target_compile_options(velmora_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                 -Wnon-virtual-dtor -Woverloaded-virtual)
if(VELMORA_WERROR)
  target_compile_options(velmora_options INTERFACE -Werror)
endif()
if(VELMORA_SANITIZE)
  target_compile_options(velmora_options INTERFACE -fsanitize=address,undefined
                                                   -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(velmora_options INTERFACE -fsanitize=address,undefined)
endif()

# Product code also refuses silent numeric conversions; tests opt out for readability.
function(velmora_strict target)
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
