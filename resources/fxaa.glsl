#version 120
#extension GL_EXT_gpu_shader4 : enable
// Fast approximate anti-aliasing, in its early published form: the luma of
// four corner samples gives the direction of an edge, and the pixel is
// blended along it unless that leaves the local luma range.
uniform float width;
uniform float height;
varying vec4 posPos;  // xy: the pixel's centre; zw: its top-left corner, shifted
vertex:
uniform float FXAA_SUBPIX_SHIFT = 1.0 / 4.0;

void main()
{
    vec2 rcpFrame = vec2(1.0 / width, 1.0 / height);
    posPos.xy = 0.5 * (1.0 + gl_Vertex.xy);
    posPos.zw = posPos.xy - rcpFrame * (0.5 + FXAA_SUBPIX_SHIFT);
    gl_Position = gl_Vertex;
}
fragment:
uniform sampler2D tex0;
uniform float FXAA_SPAN_MAX = 8.0;
uniform float FXAA_REDUCE_MUL = 1.0 / 8.0;
uniform float FXAA_REDUCE_MIN = 1.0 / 128.0;

vec3 FxaaPixelShader(vec4 posPos, sampler2D tex, vec2 rcpFrame)
{
    vec3 rgbNW = texture2DLodOffset(tex, posPos.zw, 0.0, ivec2(0, 0)).xyz;
    vec3 rgbNE = texture2DLodOffset(tex, posPos.zw, 0.0, ivec2(1, 0)).xyz;
    vec3 rgbSW = texture2DLodOffset(tex, posPos.zw, 0.0, ivec2(0, 1)).xyz;
    vec3 rgbSE = texture2DLodOffset(tex, posPos.zw, 0.0, ivec2(1, 1)).xyz;
    vec3 rgbM = texture2DLodOffset(tex, posPos.xy, 0.0, ivec2(0, 0)).xyz;

    vec3 luma = vec3(0.299, 0.587, 0.114);
    float lumaNW = dot(rgbNW, luma);
    float lumaNE = dot(rgbNE, luma);
    float lumaSW = dot(rgbSW, luma);
    float lumaSE = dot(rgbSE, luma);
    float lumaM = dot(rgbM, luma);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

    vec2 dir;
    dir.x = -((lumaNW + lumaNE) - (lumaSW + lumaSE));
    dir.y = ((lumaNW + lumaSW) - (lumaNE + lumaSE));
    float dirReduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * FXAA_REDUCE_MUL), FXAA_REDUCE_MIN);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + dirReduce);
    dir = clamp(dir * rcpDirMin, vec2(-FXAA_SPAN_MAX), vec2(FXAA_SPAN_MAX)) * rcpFrame;

    vec3 rgbA = 0.5 * (texture2D(tex, posPos.xy + dir * (1.0 / 3.0 - 0.5)).xyz +
                       texture2D(tex, posPos.xy + dir * (2.0 / 3.0 - 0.5)).xyz);
    vec3 rgbB = rgbA * 0.5 + 0.25 * (texture2D(tex, posPos.xy + dir * -0.5).xyz +
                                     texture2D(tex, posPos.xy + dir * 0.5).xyz);
    float lumaB = dot(rgbB, luma);
    if (lumaB < lumaMin || lumaB > lumaMax) return rgbA;
    return rgbB;
}

void main()
{
    vec2 rcpFrame = vec2(1.0 / width, 1.0 / height);
    gl_FragColor = vec4(FxaaPixelShader(posPos, tex0, rcpFrame), texture2D(tex0, posPos.xy).a);
}
