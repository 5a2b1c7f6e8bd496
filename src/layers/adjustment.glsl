#version 120
// Gamma, contrast, saturation, brightness and channel gains on the
// un-premultiplied colour; "alpha" then scales the colour, not the alpha.
uniform sampler2D texture;
uniform float gamma;
uniform float contrast;
uniform float saturation;
uniform float brightness;
uniform float red;
uniform float green;
uniform float blue;
uniform float alpha;
varying vec2 tc;

void main()
{
    vec4 c = texture2D(texture, tc);
    if (c.a > 0.0) {
        // Gamma 0 would raise white to an infinite power, which is no
        // number; the smallest gamma used gives the limit instead: white
        // stays, anything darker goes black.
        vec3 rgb = pow(c.rgb / c.a, vec3(1.0 / max(gamma, 1e-4)));
        vec3 luminance = vec3(dot(rgb, vec3(0.2125, 0.7154, 0.0721)));
        rgb = mix(vec3(0.5), mix(luminance, rgb, saturation), contrast);
        rgb *= vec3(red, green, blue);
        c.rgb = rgb * brightness * c.a;
    }
    gl_FragColor = vec4(c.rgb * alpha, c.a);
}
