/* A small-model DOS program: code in one 64 KiB segment, data, heap and stack in another,
   both linked at address 0. The output starts with an MZ header without relocations; DOS
   adds the load segment to its CS and SS, and the startup code takes DS from SS. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* A program may ask for another heap, or for a heap that takes whatever room the rest of the
   segment leaves (__heap_rest, the least it accepts), and for other stack sizes. */
HEAP_SIZE = DEFINED(__heap_size) ? __heap_size : 2048;
STACK_SIZE = DEFINED(__stack_size) ? __stack_size : 4096;
INTERRUPT_STACK_SIZE = DEFINED(__interrupt_stack_size) ? __interrupt_stack_size : 4096;
HEAP_LEAST = DEFINED(__heap_rest) ? __heap_rest : 0;
DATA_LIMIT = 0xFFF0;
HEADER_SIZE = 32;

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                                   /* "MZ" */
        SHORT(__file_size % 512)                        /* bytes in the last page */
        SHORT((__file_size + 511) / 512)                /* pages of 512 bytes */
        SHORT(0)                                        /* relocations */
        SHORT(HEADER_SIZE / 16)                         /* header paragraphs */
        SHORT(__extra_paragraphs)                       /* memory needed past the image */
        SHORT(0xFFFF)                                   /* memory wanted: all, until 4Ah */
        SHORT(__code_paragraphs)                        /* SS, relative to the load segment */
        SHORT(__stack_top)                              /* SP */
        SHORT(0)                                        /* checksum */
        SHORT(_start)                                   /* IP */
        SHORT(0)                                        /* CS */
        SHORT(0x1C)                                     /* relocation table offset */
        SHORT(0)                                        /* overlay */
        LONG(0)
    }

    .text 0 : AT(HEADER_SIZE)
    {
        *(.startup)
        *(.text .text.*)
    }
    __code_size = SIZEOF(.text);
    __code_paragraphs = (__code_size + 15) / 16;

    .data 0 : AT(HEADER_SIZE + __code_paragraphs * 16)
    {
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
        . = ALIGN(16);
    }
    __data_image_size = SIZEOF(.data);

    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    __heap_start = .;
    . = DEFINED(__heap_rest) ? DATA_LIMIT - STACK_SIZE - INTERRUPT_STACK_SIZE : . + HEAP_SIZE;
    __heap_end = .;
    . += STACK_SIZE;
    __stack_top = .;
    /* The outermost interrupt's own stack (startup.S). */
    . += INTERRUPT_STACK_SIZE;
    entry_stack_top = .;

    __data_size = .;
    __data_paragraphs = __data_size / 16;
    __file_size = HEADER_SIZE + __code_paragraphs * 16 + __data_image_size;
    __extra_paragraphs = (__data_size - __data_image_size) / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(_start == 0, "the startup code must open the code segment")
ASSERT(__code_size <= 0x10000, "code does not fit its 64 KiB segment")
ASSERT(__data_size <= DATA_LIMIT, "data, heap and stacks do not fit their 64 KiB segment")
ASSERT(__heap_end - __heap_start >= HEAP_LEAST,
       "the heap left beside data and stacks is below the least the program accepts")
