; FILL.COM: the full-screen solid fill of bench_planes (BM_FillRectScreen/1),
; done by a DOS program on the adapter of whatever runs it. Mode 12h, then
; fills of 640 x 480 in colours 1..15 the way fill_rect does it: set/reset
; from the colour, enable set/reset from its complement, map mask 0Fh, bit mask
; FFh, and per row one block store (rep stosb) of the 80 bytes.
;
; WARM fills first, untimed: an emulator that sets its speed as it goes (DOSBox
; with cycles=max) takes a few seconds to reach its own, and 1,000 fills timed
; from the start measured mostly that climb. Then RUNS fills, timed by the BIOS
; tick count (18.2 a second). Prints the ticks of the timed fills and leaves in
; text mode.
;   nasm -f bin -o FILL.COM fill.asm
        org 100h

WARM    equ 10000
RUNS    equ 20000

start:  mov ax, 0012h
        int 10h
        mov ax, 0A000h
        mov es, ax
        mov bl, 1                       ; colour
        mov cx, WARM
        call fills
        call ticks
        mov [t0], ax
        mov cx, RUNS
        call fills
        call ticks
        sub ax, [t0]
        push ax
        mov ax, 0003h
        int 10h
        pop ax
        call print_dec
        mov dx, msg
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

; CX full-screen fills, colours from BL on (BL left at the next one).
fills:
.fill:  push cx
        mov dx, 3CEh
        mov al, 00h                     ; GC 00h <- colour
        mov ah, bl
        out dx, ax
        mov al, 01h                     ; GC 01h <- NOT colour
        mov ah, bl
        not ah
        out dx, ax
        mov ax, 0FF08h                  ; GC 08h <- FFh
        out dx, ax
        mov dx, 3C4h
        mov ax, 0F02h                   ; SEQ 02h <- 0Fh
        out dx, ax
        xor di, di
        mov al, 0FFh                    ; solid pattern: every row FFh
        mov bp, 480
.row:   mov cx, 80
        rep stosb
        dec bp
        jnz .row
        mov dx, 3CEh
        mov ax, 0001h                   ; GC 01h <- 00h: back at rest
        out dx, ax
        inc bl
        and bl, 0Fh
        jnz .next
        inc bl
.next:  pop cx
        loop .fill
        ret

; AX <- low word of the BIOS tick count at 0040:006Ch.
ticks:  push es
        mov ax, 0040h
        mov es, ax
        mov ax, [es:006Ch]
        pop es
        ret

; Prints AX in decimal.
print_dec:
        mov bx, 10
        xor cx, cx
.div:   xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .div
.out:   pop dx
        add dl, '0'
        mov ah, 02h
        int 21h
        loop .out
        ret

t0      dw 0
msg     db ' ticks for 20000 fills after 10000 untimed', 13, 10, '$'
