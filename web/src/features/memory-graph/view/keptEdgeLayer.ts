import * as THREE from "three";

// The edge layer of one camera scale kept in a texture larger than the view,
// so that a pan, or an animation frame that moves only the impulses, copies
// it with a shift instead of drawing every edge again. With software WebGL
// the edges are nearly all of a frame's cost. The shift is rounded to whole
// device pixels: a pan by pointer or keys moves by whole pixels, and any other
// offset puts the edges at most half a device pixel from where a fresh draw would.

const COPY_VERTEX = /* glsl */ `
in vec2 position;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
}`;

const COPY_FRAGMENT = /* glsl */ `
precision highp float;
precision highp int;
precision highp sampler2D;
uniform sampler2D layer;
uniform vec2 shift;
out vec4 colour;
void main() {
  colour = texelFetch(layer, ivec2(gl_FragCoord.xy + shift), 0);
}`;

/** Device pixels kept beyond the view on each side, at most. */
const MARGIN = 640;

/** What the kept pixels depend on besides the camera's offset. */
export type EdgeLayerKey = {
  deviceWidth: number;
  deviceHeight: number;
  scale: number;
  positionsVersion: number;
  colourVersion: number;
};

/** How to draw the edge layer into the bound target: viewport in CSS pixels and the camera's offset. */
export type DrawEdges = (viewportWidth: number, viewportHeight: number, x: number, y: number) => void;

/** Where the kept layer is: the camera offset it was drawn at and its margins, in device pixels. */
export type KeptPlace = { x: number; y: number; marginX: number; marginY: number };

/**
 * The texel shift that copies the kept layer onto the view of camera offset
 * (x, y) (CSS pixels; texel rows count upwards), to the nearest device
 * pixel, or null when the view reaches beyond the kept margins.
 */
export function keptShift(
  place: KeptPlace,
  x: number,
  y: number,
  cssPerDevice: [number, number],
): [number, number] | null {
  const right = Math.round((x - place.x) / cssPerDevice[0]);
  const down = Math.round((y - place.y) / cssPerDevice[1]);
  if (Math.abs(right) > place.marginX || Math.abs(down) > place.marginY) return null;
  return [place.marginX - right, place.marginY + down];
}

const sameKey = (a: EdgeLayerKey | null, b: EdgeLayerKey) =>
  a !== null &&
  a.deviceWidth === b.deviceWidth &&
  a.deviceHeight === b.deviceHeight &&
  a.scale === b.scale &&
  a.positionsVersion === b.positionsVersion &&
  a.colourVersion === b.colourVersion;

export function createKeptEdgeLayer(renderer: THREE.WebGLRenderer, maxTextureSize: number) {
  const copy = new THREE.RawShaderMaterial({
    glslVersion: THREE.GLSL3,
    vertexShader: COPY_VERTEX,
    fragmentShader: COPY_FRAGMENT,
    uniforms: { layer: { value: null as THREE.Texture | null }, shift: { value: new THREE.Vector2() } },
    blending: THREE.NoBlending,
    depthTest: false,
    depthWrite: false,
  });
  const triangle = new THREE.BufferGeometry();
  triangle.setAttribute("position", new THREE.BufferAttribute(Float32Array.from([-1, -1, 3, -1, -1, 3]), 2));
  const quad = new THREE.Mesh(triangle, copy);
  quad.frustumCulled = false;
  const copyScene = new THREE.Scene().add(quad);
  const view = new THREE.Camera();
  let target: THREE.WebGLRenderTarget | null = null;
  let kept: (KeptPlace & { key: EdgeLayerKey }) | null = null;
  let lastKey: EdgeLayerKey | null = null;

  const marginFor = (side: number) =>
    Math.max(0, Math.min(MARGIN, Math.floor(side / 2), Math.floor((maxTextureSize - side) / 2)));

  function keep(key: EdgeLayerKey, x: number, y: number, cssPerDevice: [number, number], drawEdges: DrawEdges) {
    const marginX = marginFor(key.deviceWidth);
    const marginY = marginFor(key.deviceHeight);
    const width = key.deviceWidth + 2 * marginX;
    const height = key.deviceHeight + 2 * marginY;
    if (!target || target.width !== width || target.height !== height) {
      target?.dispose();
      target = new THREE.WebGLRenderTarget(width, height, {
        depthBuffer: false,
        stencilBuffer: false,
        minFilter: THREE.NearestFilter,
        magFilter: THREE.NearestFilter,
        generateMipmaps: false,
      });
    }
    renderer.setRenderTarget(target);
    renderer.clear();
    drawEdges(
      width * cssPerDevice[0],
      height * cssPerDevice[1],
      x + marginX * cssPerDevice[0],
      y + marginY * cssPerDevice[1],
    );
    renderer.setRenderTarget(null);
    kept = { key, x, y, marginX, marginY };
  }

  return {
    /**
     * Draws the edges for this key and camera offset on the cleared canvas: a
     * copy of the kept layer when it covers the view, else directly; a key
     * seen twice in a row is kept for the draws after it.
     */
    draw(key: EdgeLayerKey, x: number, y: number, cssPerDevice: [number, number], drawEdges: DrawEdges) {
      const repeated = sameKey(lastKey, key);
      lastKey = key;
      let shift = kept && sameKey(kept.key, key) ? keptShift(kept, x, y, cssPerDevice) : null;
      if (!shift) {
        kept = null;
        if (!repeated || marginFor(key.deviceWidth) + marginFor(key.deviceHeight) === 0) {
          drawEdges(key.deviceWidth * cssPerDevice[0], key.deviceHeight * cssPerDevice[1], x, y);
          return;
        }
        keep(key, x, y, cssPerDevice, drawEdges);
        shift = keptShift(kept!, x, y, cssPerDevice)!;
      }
      copy.uniforms.layer.value = target!.texture;
      (copy.uniforms.shift.value as THREE.Vector2).set(...shift);
      renderer.render(copyScene, view);
    },
    dispose() {
      target?.dispose();
      triangle.dispose();
      copy.dispose();
    },
  };
}
