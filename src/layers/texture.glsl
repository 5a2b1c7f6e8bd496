#version 120
// A host texture; flipX and flipY are -1 to mirror that axis, 1 to keep it.
// The mirror reads 1 - tc, so it looks the same whatever the texture's wrap
// mode.
uniform sampler2D texture;
uniform float flipX;
uniform float flipY;
varying vec2 tc;

void main()
{
    vec2 flip = step(vec2(flipX, flipY), vec2(0.0));
    gl_FragColor = texture2D(texture, mix(tc, 1.0 - tc, flip));
}
