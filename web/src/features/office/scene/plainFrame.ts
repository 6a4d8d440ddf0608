// A software renderer builds every shader program and its pipelines while it
// draws the frame that first uses them: for the whole floor, with its shadows
// and painted surfaces, that frame takes it a second or more. Its first frame
// is therefore drawn plain (the lit, untextured, opaque meshes, no shadows),
// and the frame after it, once the page has shown what waited, adds the rest.
// The plain frame's programs are asked for as soon as the rooms are built:
// the browser builds them while the furniture is built.
import * as THREE from "three";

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

/**
 * Asks the renderer for the programs of the plain meshes under `built`, as
 * the plain frame of `scene` will draw them, without waiting for them.
 */
export function compilePlainPrograms(
  renderer: Pick<THREE.WebGLRenderer, "compile">,
  scene: THREE.Scene,
  built: THREE.Object3D,
  camera: THREE.Camera,
): void {
  // One stand-in per material, sharing its geometry (the program depends on both), outside the scene.
  const standIns = new THREE.Group();
  const seen = new Set<THREE.Material | THREE.Material[]>();
  built.traverse((node) => {
    const mesh = node as THREE.Mesh;
    if (!mesh.isMesh || !mesh.visible || !isPlainMesh(mesh) || seen.has(mesh.material)) return;
    seen.add(mesh.material);
    standIns.add(new THREE.Mesh(mesh.geometry, mesh.material));
  });
  drawPlainFrame(scene, () => renderer.compile(standIns, camera, scene));
}
