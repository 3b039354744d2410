vs_1_1
dcl_position v0
dcl_texcoord0 v1
m4x4 oPos, v0, c0
mov oT0.xy, v1
mov oD0, c[a0.x + 4]
