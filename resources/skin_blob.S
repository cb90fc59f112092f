/* The skin bitmaps, as the artwork maker wrote them. */
    .section .rodata
    .balign 16
    .globl skinpack_blob
    .hidden skinpack_blob
    .type skinpack_blob, @object
skinpack_blob:
    .incbin SKIN_BLOB_PATH
    .globl skinpack_blob_end
    .hidden skinpack_blob_end
skinpack_blob_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
