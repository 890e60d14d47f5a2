# Prints how much of its two 64 KiB segments the DOS program uses, from the symbols its
# linker script defines. Run as: cmake -DELF=<program> -DNAME=<FILE.EXE> -P dos-sizes.cmake
execute_process(COMMAND nm "${ELF}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)

function(symbol_value name out)
  string(REGEX MATCH "([0-9a-fA-F]+) [A-Za-z] ${name}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "${ELF}: no symbol ${name}")
  endif()
  math(EXPR value "0x${CMAKE_MATCH_1}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

symbol_value(__code_size code)
symbol_value(__data_image_size data)
symbol_value(__bss_start bss_start)
symbol_value(__bss_end bss_end)
symbol_value(__heap_start heap_start)
symbol_value(__heap_end heap_end)
symbol_value(__stack_top stack_top)
math(EXPR bss "${bss_end} - ${bss_start}")
math(EXPR heap "${heap_end} - ${heap_start}")
math(EXPR stack "${stack_top} - ${heap_end}")
math(EXPR code_room "65536 - ${code}")
math(EXPR data_room "65536 - ${stack_top}")
message(STATUS "${NAME} code segment: ${code} bytes, ${code_room} left")
message(STATUS "${NAME} data segment: ${stack_top} bytes (data ${data}, bss ${bss}, heap ${heap}, "
               "stack ${stack}), ${data_room} left")
