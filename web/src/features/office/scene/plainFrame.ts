// A software renderer builds every shader program and its pipelines while it
// draws the frame that first uses them: for the whole floor, with its shadows
// and painted surfaces, that frame takes it a second or more. Its first frame
// is therefore drawn plain (the lit, untextured, opaque meshes, no shadows),
// and the frame after it, once the page has shown what waited, adds the rest.
import type * as THREE from "three";

/** Whether a mesh belongs to a plain frame: a lit material with no texture and no blending. */
export function isPlainMesh(mesh: THREE.Mesh): boolean {
  const materials = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
  return materials.every((material) => {
    const lambert = material as THREE.MeshLambertMaterial;
    return lambert.isMeshLambertMaterial === true && !lambert.map && !lambert.transparent;
  });
}

/**
 * Runs `draw` with only the scene's plain meshes shown and no light casting
 * shadows; what it hid and the lights' shadows are back when it returns.
 */
export function drawPlainFrame(scene: THREE.Object3D, draw: () => void): void {
  const hidden: THREE.Object3D[] = [];
  const shadowLights: THREE.Light[] = [];
  scene.traverse((node) => {
    const mesh = node as THREE.Mesh;
    if (mesh.isMesh && mesh.visible && !isPlainMesh(mesh)) hidden.push(mesh);
    const light = node as THREE.Light;
    if (light.isLight && light.castShadow) shadowLights.push(light);
  });
  hidden.forEach((mesh) => (mesh.visible = false));
  shadowLights.forEach((light) => (light.castShadow = false));
  try {
    draw();
  } finally {
    hidden.forEach((node) => (node.visible = true));
    shadowLights.forEach((light) => (light.castShadow = true));
  }
}
