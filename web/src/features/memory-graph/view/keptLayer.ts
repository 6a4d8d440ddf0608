import * as THREE from "three";

// The graph's lower layers (every edge, and the dots when no highlighted
// edge lies between them) at one camera scale, kept in a texture larger than
// the view, so that a pan, or an animation frame that moves only the
// impulses, copies them with a shift instead of drawing them again. With
// software WebGL they are nearly all of a frame's cost. The shift is rounded
// to whole device pixels: a pan by pointer or keys moves by whole pixels, and
// any other offset puts them at most half a device pixel from where a fresh
// draw would.

/** Device pixels kept beyond the view on each side, at most. */
const MARGIN = 640;

/** What the kept pixels depend on besides the camera's offset. */
export type KeptKey = { deviceWidth: number; deviceHeight: number; scale: number; content: number };

/** Draws the lower layers into the bound target: viewport in CSS pixels and the camera's offset. */
export type DrawLower = (viewportWidth: number, viewportHeight: number, x: number, y: number) => void;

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

const sameKey = (a: KeptKey | null, b: KeptKey) =>
  a !== null &&
  a.deviceWidth === b.deviceWidth &&
  a.deviceHeight === b.deviceHeight &&
  a.scale === b.scale &&
  a.content === b.content;

export function createKeptLayer(renderer: THREE.WebGLRenderer) {
  const gl = renderer.getContext() as WebGL2RenderingContext;
  const maxSize = renderer.capabilities.maxTextureSize;
  let target: THREE.WebGLRenderTarget | null = null;
  let kept: (KeptPlace & { key: KeptKey }) | null = null;
  let lastKey: KeptKey | null = null;

  const marginFor = (side: number) =>
    Math.max(0, Math.min(MARGIN, Math.floor(side / 2), Math.floor((maxSize - side) / 2)));

  function keep(key: KeptKey, x: number, y: number, cssPerDevice: [number, number], drawLower: DrawLower) {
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
    const [cssX, cssY] = cssPerDevice;
    drawLower(width * cssX, height * cssY, x + marginX * cssX, y + marginY * cssY);
    renderer.setRenderTarget(null);
    kept = { key, x, y, marginX, marginY };
  }

  /** Copies the kept pixels, shifted, over the whole canvas (the texture's own bytes, alpha included). */
  function copy(key: KeptKey, [shiftX, shiftY]: [number, number]) {
    renderer.setRenderTarget(target);
    const framebuffer = gl.getParameter(gl.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
    gl.blitFramebuffer(
      shiftX,
      shiftY,
      shiftX + key.deviceWidth,
      shiftY + key.deviceHeight,
      0,
      0,
      key.deviceWidth,
      key.deviceHeight,
      gl.COLOR_BUFFER_BIT,
      gl.NEAREST,
    );
    // Back to the binding the renderer believes in, then to the canvas through it.
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    renderer.setRenderTarget(null);
  }

  return {
    /**
     * Puts the lower layers for this key and camera offset on the canvas: a
     * copy of the kept ones when they cover the view, else a direct draw on
     * the cleared canvas; a key seen twice in a row is kept for the draws
     * after it.
     */
    draw(key: KeptKey, x: number, y: number, cssPerDevice: [number, number], drawLower: DrawLower) {
      const repeated = sameKey(lastKey, key);
      lastKey = key;
      let shift = kept && sameKey(kept.key, key) ? keptShift(kept, x, y, cssPerDevice) : null;
      if (!shift) {
        kept = null;
        if (!repeated || marginFor(key.deviceWidth) + marginFor(key.deviceHeight) === 0) {
          renderer.clear();
          drawLower(key.deviceWidth * cssPerDevice[0], key.deviceHeight * cssPerDevice[1], x, y);
          return;
        }
        keep(key, x, y, cssPerDevice, drawLower);
        shift = keptShift(kept!, x, y, cssPerDevice)!;
      }
      copy(key, shift);
    },
    dispose() {
      target?.dispose();
    },
  };
}
