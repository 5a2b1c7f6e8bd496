#version 120
// The vertical half of the separable Gaussian: nine taps folded into five by
// letting linear filtering weigh each pair of neighbours, "size" texels apart.
varying vec2 texCoord;
vertex:
void main()
{
    texCoord = 0.5 * (1.0 + gl_Vertex.xy);
    gl_Position = gl_Vertex;
}
fragment:
uniform sampler2D texture;
uniform float height;
uniform float size;

void main()
{
    vec4 c = texture2D(texture, texCoord);
    vec2 d1 = vec2(0.0, 1.3846153846 / height * size);
    vec2 d2 = vec2(0.0, 3.2307692308 / height * size);
    vec3 sum = c.rgb * 0.2270270270;
    sum += 0.3162162162 * (texture2D(texture, texCoord + d1).rgb + texture2D(texture, texCoord - d1).rgb);
    sum += 0.0702702703 * (texture2D(texture, texCoord + d2).rgb + texture2D(texture, texCoord - d2).rgb);
    gl_FragColor = vec4(sum, c.a);
}
