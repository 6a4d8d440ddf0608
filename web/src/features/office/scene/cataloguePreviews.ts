// Preview pictures of the furniture catalogue: each entry's code-built model
// drawn once, from above at an angle, into a transparent PNG; one entry per
// animation frame, kept for the page's lifetime.
import * as THREE from "three";
import type { CatalogueEntry } from "../model/furnitureCatalogue";
import { createOfficeItem } from "../model/officeItems";
import { buildFurniture } from "./furnitureModels";

export const PREVIEW_SIZE = { width: 320, height: 220 };
const CAMERA_DISTANCE = 800;
const VIEW_DIRECTION = new THREE.Vector3(1, 0.9, 1).normalize();
const FRAME_MARGIN = 1.2;

/** An orthographic camera 800 units from the model's centre along (1, 0.9, 1), framing its projected bounds. */
export function previewCamera(bounds: THREE.Box3, aspect: number): THREE.OrthographicCamera {
  const centre = bounds.getCenter(new THREE.Vector3());
  const camera = new THREE.OrthographicCamera(
    -1,
    1,
    1,
    -1,
    1,
    CAMERA_DISTANCE * 2 + bounds.getSize(new THREE.Vector3()).length(),
  );
  camera.position.copy(centre).addScaledVector(VIEW_DIRECTION, CAMERA_DISTANCE);
  camera.lookAt(centre);
  camera.updateMatrixWorld();
  const view = camera.matrixWorldInverse;
  const origin = centre.clone().applyMatrix4(view);
  let halfWidth = 0;
  let halfHeight = 0;
  for (const x of [bounds.min.x, bounds.max.x])
    for (const y of [bounds.min.y, bounds.max.y])
      for (const z of [bounds.min.z, bounds.max.z]) {
        const point = new THREE.Vector3(x, y, z).applyMatrix4(view);
        halfWidth = Math.max(halfWidth, Math.abs(point.x - origin.x));
        halfHeight = Math.max(halfHeight, Math.abs(point.y - origin.y));
      }
  halfWidth = Math.max(halfWidth, halfHeight * aspect, 1) * FRAME_MARGIN;
  halfHeight = halfWidth / aspect;
  camera.left = -halfWidth;
  camera.right = halfWidth;
  camera.top = halfHeight;
  camera.bottom = -halfHeight;
  camera.updateProjectionMatrix();
  return camera;
}

function disposeGroup(group: THREE.Object3D) {
  group.traverse((node) => {
    if (!(node instanceof THREE.Mesh)) return;
    node.geometry.dispose();
    for (const material of [node.material].flat()) material.dispose();
  });
}

type Painter = { paint: (entry: CatalogueEntry) => string };

function createPainter(): Painter | null {
  const canvas = document.createElement("canvas");
  canvas.width = PREVIEW_SIZE.width;
  canvas.height = PREVIEW_SIZE.height;
  if (!canvas.getContext("webgl2", { alpha: true, preserveDrawingBuffer: true })) return null;
  const renderer = new THREE.WebGLRenderer({ canvas, alpha: true, antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(1);
  renderer.setSize(PREVIEW_SIZE.width, PREVIEW_SIZE.height, false);
  renderer.setClearColor(0x000000, 0);
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  const scene = new THREE.Scene();
  scene.add(new THREE.AmbientLight("#ffffff", 2));
  const sun = new THREE.DirectionalLight("#fff5e5", 3);
  scene.add(sun, sun.target);
  return {
    paint(entry) {
      const model = buildFurniture(createOfficeItem(entry.type, 0, 0, entry.options));
      scene.add(model);
      try {
        const bounds = new THREE.Box3().setFromObject(model);
        const camera = previewCamera(bounds, PREVIEW_SIZE.width / PREVIEW_SIZE.height);
        sun.position.copy(camera.position);
        sun.target.position.copy(bounds.getCenter(new THREE.Vector3()));
        renderer.render(scene, camera);
        return canvas.toDataURL("image/png");
      } finally {
        scene.remove(model);
        disposeGroup(model);
      }
    },
  };
}

/** The previews drawn so far and the entries waiting, drawn one per animation frame. */
function createPreviewStore() {
  const pictures = new Map<string, string | null>();
  const waiting: CatalogueEntry[] = [];
  const listeners = new Set<() => void>();
  let painter: Painter | null | undefined;
  let scheduled = false;
  let version = 0;

  const step = () => {
    scheduled = false;
    const entry = waiting.shift();
    if (!entry) return;
    if (painter === undefined) painter = createPainter();
    let picture: string | null = null;
    try {
      picture = painter ? painter.paint(entry) : null;
    } catch (failure) {
      console.warn("A furniture preview could not be drawn", failure);
    }
    pictures.set(entry.id, picture);
    version += 1;
    for (const listener of listeners) listener();
    schedule();
  };
  const schedule = () => {
    if (scheduled || waiting.length === 0) return;
    scheduled = true;
    requestAnimationFrame(step);
  };
  return {
    request(entries: readonly CatalogueEntry[]) {
      for (const entry of entries)
        if (!pictures.has(entry.id) && !waiting.some((queued) => queued.id === entry.id)) waiting.push(entry);
      schedule();
    },
    picture: (entryId: string) => pictures.get(entryId) ?? null,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    version: () => version,
  };
}

export const cataloguePreviews = createPreviewStore();
