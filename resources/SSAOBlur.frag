#version 120
// The occlusion averaged over a 4x4 block, each neighbour weighed down by
// how far its depth lies from the pixel's, then laid over the colour.
uniform sampler2D colorTexture;
uniform sampler2D depthTexture;
uniform sampler2D ssaoTexture;
uniform float width;
uniform float height;
uniform float znear;
uniform float zfar;
uniform float blurDepth;
varying vec2 tc;

// Eye distance over the far plane, from a depth-buffer value.
float linearDepth(float d)
{
    return 2.0 * znear / (zfar + znear - d * (zfar - znear));
}

void main()
{
    float centre = linearDepth(texture2D(depthTexture, tc).r);
    float sum = texture2D(ssaoTexture, tc).r;
    float weights = 1.0;
    for (int y = -1; y <= 2; y++) {
        for (int x = -1; x <= 2; x++) {
            if (x == 0 && y == 0) continue;
            vec2 q = tc + vec2(float(x), float(y)) / vec2(width, height);
            float w = 1.0 / (1.0 + abs(linearDepth(texture2D(depthTexture, q).r) - centre) * blurDepth);
            sum += w * texture2D(ssaoTexture, q).r;
            weights += w;
        }
    }
    vec4 colour = texture2D(colorTexture, tc);
    gl_FragColor = vec4(colour.rgb * (sum / weights), colour.a);
}
