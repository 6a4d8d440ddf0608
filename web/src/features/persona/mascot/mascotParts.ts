// The mascot's meshes, built once from primitives: parts that never move
// against each other and share a colour are merged into one geometry (one
// draw call), and every colour is one material shared by its parts.
import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";

const BODY_COLOUR = "#fff2df";
const CHEEK_COLOUR = "#ff9e60";
const INK = "#3b302a";
const BACKPACK_COLOUR = "#d9825b";
const SPROUT_COLOUR = "#7fb069";

export type ArmPose = [number, number, number][];
export const REST_ARM: ArmPose = [
  [0.8, 0.2, 0],
  [1.05, 0.05, 0.05],
  [1.15, -0.2, 0.1],
  [1.1, -0.45, 0.15],
];
export const RAISED_ARM: ArmPose = [
  [0.8, 0.3, 0],
  [1.1, 0.55, 0.05],
  [1.25, 0.9, 0.1],
  [1.2, 1.2, 0.15],
];

export type MascotParts = {
  geometries: {
    /** Body, left arm and legs. */
    body: THREE.BufferGeometry;
    rightArm: THREE.BufferGeometry;
    /** Both eyes about the eyes' centre, which the blink scales. */
    eyes: THREE.BufferGeometry;
    cheeks: THREE.BufferGeometry;
    mouth: THREE.BufferGeometry;
    backpack: THREE.BufferGeometry;
    /** Stem and leaf about the sprout's foot on the head. */
    sprout: THREE.BufferGeometry;
  };
  materials: {
    body: THREE.MeshStandardMaterial;
    ink: THREE.MeshStandardMaterial;
    cheek: THREE.MeshStandardMaterial;
    backpack: THREE.MeshStandardMaterial;
    sprout: THREE.MeshStandardMaterial;
  };
};

function bodyGeometry(): THREE.LatheGeometry {
  // a two-segment profile: a round bottom swelling into the head
  const curve = new THREE.CubicBezierCurve(
    new THREE.Vector2(0, -0.9),
    new THREE.Vector2(1.25, -0.95),
    new THREE.Vector2(1.05, 0.7),
    new THREE.Vector2(0.85, 1.0),
  );
  const top = new THREE.QuadraticBezierCurve(
    new THREE.Vector2(0.85, 1.0),
    new THREE.Vector2(0.55, 1.45),
    new THREE.Vector2(0, 1.5),
  );
  return new THREE.LatheGeometry([...curve.getPoints(16), ...top.getPoints(10).slice(1)], 40);
}

export function armGeometry(pose: ArmPose, side: 1 | -1): THREE.TubeGeometry {
  const curve = new THREE.CatmullRomCurve3(pose.map(([x, y, z]) => new THREE.Vector3(x * side, y, z)));
  return new THREE.TubeGeometry(curve, 12, 0.13, 8, false);
}

/** A primitive placed as a mesh with this position (and scale, and rotation) would place it. */
function placed(
  geometry: THREE.BufferGeometry,
  position: [number, number, number],
  scale: [number, number, number] = [1, 1, 1],
  rotation = new THREE.Euler(),
): THREE.BufferGeometry {
  const matrix = new THREE.Matrix4().compose(
    new THREE.Vector3(...position),
    new THREE.Quaternion().setFromEuler(rotation),
    new THREE.Vector3(...scale),
  );
  return geometry.applyMatrix4(matrix);
}

/** Merges the pieces into one geometry and frees them. */
function merged(pieces: THREE.BufferGeometry[]): THREE.BufferGeometry {
  const geometry = mergeGeometries(pieces);
  for (const piece of pieces) piece.dispose();
  if (!geometry) throw new Error("mascot parts with different attributes");
  return geometry;
}

export function buildMascotParts(): MascotParts {
  const leg = (x: number) => placed(new THREE.CapsuleGeometry(0.18, 0.25, 6, 12), [x, -1.05, 0]);
  const eye = (x: number) => placed(new THREE.SphereGeometry(0.09, 16, 16), [x, 0, 0]);
  const cheek = (x: number) => placed(new THREE.SphereGeometry(0.12, 12, 12), [x, 0.5, 0.78], [1, 0.6, 0.4]);
  return {
    geometries: {
      body: merged([bodyGeometry(), armGeometry(REST_ARM, -1), leg(-0.4), leg(0.4)]),
      rightArm: armGeometry(REST_ARM, 1),
      eyes: merged([eye(-0.3), eye(0.3)]),
      cheeks: merged([cheek(-0.52), cheek(0.52)]),
      mouth: placed(
        new THREE.TorusGeometry(0.1, 0.025, 8, 16, Math.PI),
        [0, 0.5, 0.93],
        [1, 1, 1],
        new THREE.Euler(0, 0, Math.PI),
      ),
      backpack: placed(new THREE.BoxGeometry(1.1, 1.1, 0.45), [0, 0.05, -0.95]),
      sprout: merged([
        placed(new THREE.CylinderGeometry(0.025, 0.03, 0.25, 6), [0, 0.12, 0]),
        placed(new THREE.SphereGeometry(0.12, 10, 10), [0.1, 0.25, 0], [1, 0.45, 0.6]),
      ]),
    },
    materials: {
      body: new THREE.MeshStandardMaterial({ color: BODY_COLOUR, roughness: 0.7 }),
      ink: new THREE.MeshStandardMaterial({ color: INK }),
      cheek: new THREE.MeshStandardMaterial({ color: CHEEK_COLOUR, transparent: true, opacity: 0.8 }),
      backpack: new THREE.MeshStandardMaterial({ color: BACKPACK_COLOUR, roughness: 0.8 }),
      sprout: new THREE.MeshStandardMaterial({ color: SPROUT_COLOUR }),
    },
  };
}

export function disposeMascotParts(parts: MascotParts): void {
  for (const geometry of Object.values(parts.geometries)) geometry.dispose();
  for (const material of Object.values(parts.materials)) material.dispose();
}
