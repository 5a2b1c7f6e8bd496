#version 120
// Depth of field from an image blurred elsewhere: the sharp and the blurred
// image mixed by the distance from the focus, as a fraction of the far plane.
uniform sampler2D textureSharp;
uniform sampler2D textureDepth;
uniform sampler2D textureBlur;
uniform float znear;
uniform float zfar;
uniform float range;
uniform float focus;
uniform vec4 colorSharp;
uniform vec4 colorBlur;
varying vec2 tc;

// Eye distance over the far plane, from a depth-buffer value.
float linearDepth(float d)
{
    return 2.0 * znear / (zfar + znear - d * (zfar - znear));
}

void main()
{
    float depth = linearDepth(texture2D(textureDepth, tc).a);
    vec4 sharp = texture2D(textureSharp, tc) * colorSharp;
    vec4 blurred = texture2D(textureBlur, tc) * colorBlur;
    vec4 colour = mix(sharp, blurred, clamp(range * abs(focus - depth), 0.0, 1.0));
    gl_FragColor = vec4(colour.rgb, sharp.a);
}
