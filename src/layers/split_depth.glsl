#version 120
// A depth texture as linear grey between the camera's planes.
uniform sampler2D texture;
uniform float zNear;
uniform float zFar;
varying vec2 tc;

void main()
{
    float d = texture2D(texture, tc).r;
    float linear = (2.0 * zNear) / (zFar + zNear - d * (zFar - zNear));
    gl_FragColor = vec4(linear, linear, linear, 1.0);
}
