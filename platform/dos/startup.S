# Startup and the routines that must be written in assembly: the program's entry point, the
# interrupt entry stubs and the software interrupt calls. The C++ side is compiled as 32-bit
# code with operand-size prefixes (-m16), so it calls with CALLL and returns with RETL.
        .code16

# Register block offsets, as in RealRegisters.
        .set R_AX, 0
        .set R_BX, 2
        .set R_CX, 4
        .set R_DX, 6
        .set R_SI, 8
        .set R_DI, 10
        .set R_DS, 12
        .set R_ES, 14
        .set R_FLAGS, 16

        .section .startup, "ax"
        .globl _start
# DOS enters with DS = ES = the PSP and SS:SP from the header: the data segment and the top
# of the main stack.
_start:
        cli
        movw    %ss, %ax
        movw    %ds, %bx
        movw    %ax, %ds
        movw    %ax, %es
        movl    $__stack_top, %esp
        sti
        movw    %ax, %cs:entry_data_segment
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    %bx, dos_psp_segment
        # Keep only PSP, code and data; the rest of conventional memory is for dos_alloc.
        movw    %ds, %bx
        subw    dos_psp_segment, %bx
        addw    $__data_paragraphs, %bx
        movw    dos_psp_segment, %es
        movb    $0x4A, %ah
        int     $0x21
        movw    %ds, %ax
        movw    %ax, %es
        calll   runtime_start
        # runtime_start ends the program; should it return, end it here.
        movw    $0x4C01, %ax
        int     $0x21

        .text
# The program's data segment, reachable from an interrupt whatever DS holds then.
entry_data_segment:
        .word   0

        .macro  entry_stub index
entry_stub_\index:
        pushw   %bx
        movw    $(\index * 4), %bx
        jmp     entry_common
        .endm

        entry_stub 0
        entry_stub 1
        entry_stub 2
        entry_stub 3
        entry_stub 4
        entry_stub 5
        entry_stub 6
        entry_stub 7

# On the interrupted stack: the stub's BX, then IP, CS and FLAGS. BX holds 4 * the stub's
# number. The outermost interrupt moves to the interrupt stack; a nested one (a handler that
# enabled interrupts) is already on it and stays there.
entry_common:
        pushw   %ds
        pushl   %eax
        pushl   %ecx
        pushl   %edx
        movw    %cs:entry_data_segment, %ax
        movw    %ax, %ds
        movw    %ss, %dx
        movl    %esp, %ecx
        incw    entry_depth
        cmpw    $1, entry_depth
        jne     1f
        movw    %ax, %ss
        movl    $entry_stack_top, %esp
1:
        pushw   %dx
        pushl   %ecx
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        movw    %ax, %es
        cld
        movzwl  entry_handlers(%bx), %eax
        calll   *%eax
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        popw    %gs
        popw    %fs
        popw    %es
        popl    %ecx
        popw    %dx
        cli
        decw    entry_depth
        movw    %dx, %ss
        movl    %ecx, %esp
        popl    %edx
        popl    %ecx
        popl    %eax
        popw    %ds
        popw    %bx
        iret

# void real_intNN(RealRegisters*): loads the block, raises the interrupt, stores the block
# with the flags the call returned.
        .macro  real_int number
        .globl  real_int\number
real_int\number:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movl    8(%ebp), %esi
        pushl   %esi
        movw    R_ES(%esi), %es
        movw    R_AX(%esi), %ax
        movw    R_BX(%esi), %bx
        movw    R_CX(%esi), %cx
        movw    R_DX(%esi), %dx
        movw    R_DI(%esi), %di
        pushw   R_DS(%esi)
        movw    R_SI(%esi), %si
        popw    %ds
        int     $0x\number
        pushfw
        pushw   %ds
        pushw   %si
        movw    %ss, %si
        movw    %si, %ds
        movl    6(%esp), %esi
        movw    %ax, R_AX(%esi)
        movw    %bx, R_BX(%esi)
        movw    %cx, R_CX(%esi)
        movw    %dx, R_DX(%esi)
        movw    %di, R_DI(%esi)
        movw    %es, R_ES(%esi)
        popw    R_SI(%esi)
        popw    R_DS(%esi)
        popw    R_FLAGS(%esi)
        addl    $4, %esp
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
        .endm

        real_int 16
        real_int 21
        real_int 67

        .section .rodata
        .globl  entry_stub_offsets
        .p2align 1
entry_stub_offsets:
        .word   entry_stub_0, entry_stub_1, entry_stub_2, entry_stub_3
        .word   entry_stub_4, entry_stub_5, entry_stub_6, entry_stub_7

        .bss
        .p2align 2
        .globl  entry_handlers
entry_handlers:
        .skip   4 * 8
entry_depth:
        .skip   2
        .globl  dos_psp_segment
dos_psp_segment:
        .skip   2
# The interrupt stack (entry_stack_top) lies above the main stack: the linker script sizes
# both, as each program needs.

        .section .note.GNU-stack, "", @progbits
