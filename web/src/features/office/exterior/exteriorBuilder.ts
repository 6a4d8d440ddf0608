// The exterior built into the 3D scene a piece at a time: surfaces, garden
// props (merged per material), the pond, the forest (instanced per 1600
// chunk), then the roads, the neighbourhood, the lake, the mountains and the
// landmarks, at most 8 ms of building per frame. The last two exteriors stay
// cached by their rooms; software renderers get no vegetation.
import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";
import type { FloorRoom } from "../model/roomGeometry";
import { forestTrees, gardenLayout, pondOf, type ForestTree, type GardenProp, type PropKind } from "./gardenLayout";
import { landscapeLayout } from "./landscape";
import {
  buildingMeshes,
  lakeMesh,
  landmarkMeshes,
  meadowMeshes,
  mountainMesh,
  reedMesh,
  roadMeshes,
} from "./landscapeMeshes";
import { meadowPlants } from "./meadow";

export const GROUND_Y = -8.2;
const BUDGET_MS = 8;
const CHUNK = 1600;
const VEGETATION: PropKind[] = ["tree", "border", "planter"];

type Part = { geometry: THREE.BufferGeometry; colour: string };
type Step = (root: THREE.Group) => void;

const box = (w: number, h: number, d: number, x: number, y: number, z: number) =>
  new THREE.BoxGeometry(w, h, d).translate(x, y + h / 2, z);
const cylinder = (r: number, h: number, y: number) =>
  new THREE.CylinderGeometry(r, r, h, 10).translate(0, y + h / 2, 0);

/** A garden prop as primitives in its own frame, facing +x. */
function propParts(kind: PropKind): Part[] {
  switch (kind) {
    case "tree":
      return [
        { geometry: cylinder(10, 90, 0), colour: "#6b4a2f" },
        { geometry: new THREE.SphereGeometry(85, 10, 8).translate(0, 150, 0), colour: "#4f7a3a" },
      ];
    case "border":
      return [
        { geometry: box(60, 14, 230, 0, 0, 0), colour: "#5f7f3c" },
        { geometry: box(40, 10, 200, 0, 14, 0), colour: "#d98fb0" },
      ];
    case "planter":
      return [
        { geometry: cylinder(40, 40, 0), colour: "#b9a58a" },
        { geometry: new THREE.SphereGeometry(36, 8, 6).translate(0, 58, 0), colour: "#5b8657" },
      ];
    case "bench":
      return [
        { geometry: box(40, 8, 90, 0, 40, 0), colour: "#9a7650" },
        { geometry: box(6, 40, 90, -18, 48, 0), colour: "#9a7650" },
        { geometry: box(36, 40, 6, 0, 0, -38), colour: "#444a4f" },
        { geometry: box(36, 40, 6, 0, 0, 38), colour: "#444a4f" },
      ];
    case "light":
      return [
        { geometry: cylinder(4, 150, 0), colour: "#3b4045" },
        { geometry: new THREE.SphereGeometry(12, 8, 6).translate(0, 156, 0), colour: "#fff1c4" },
      ];
    case "pergola":
      return [
        ...[-120, 120].flatMap((z) =>
          [-90, 90].map((x) => ({ geometry: box(12, 230, 12, x, 0, z), colour: "#d9d2c3" })),
        ),
        ...[-100, -50, 0, 50, 100].map((z) => ({ geometry: box(210, 8, 14, 0, 230, z), colour: "#d9d2c3" })),
        { geometry: box(80, 36, 200, 0, 0, 0), colour: "#bfa98a" },
      ];
    case "bikes":
      return [-40, 0, 40].flatMap((z) => [
        { geometry: new THREE.TorusGeometry(22, 3, 6, 16).rotateY(0).translate(-26, 22, z), colour: "#2f3438" },
        { geometry: new THREE.TorusGeometry(22, 3, 6, 16).translate(26, 22, z), colour: "#2f3438" },
      ]);
  }
}

/** Every prop's parts placed and merged into one mesh per colour. */
function mergedProps(props: readonly GardenProp[]): THREE.Mesh[] {
  const byColour = new Map<string, THREE.BufferGeometry[]>();
  for (const prop of props)
    for (const part of propParts(prop.kind)) {
      const placed = part.geometry.clone().rotateY(-prop.angle).translate(prop.x, GROUND_Y, prop.y);
      const list = byColour.get(part.colour) ?? [];
      list.push(placed.index ? placed.toNonIndexed() : placed);
      byColour.set(part.colour, list);
    }
  return [...byColour].map(([colour, geometries]) => {
    const mesh = new THREE.Mesh(mergeGeometries(geometries)!, new THREE.MeshLambertMaterial({ color: colour }));
    mesh.userData.exteriorKey = `prop:${colour}`;
    return mesh;
  });
}

const SPECIES_COLOURS = ["#3f6b3a", "#4d7a40", "#355e3b", "#5a7f3f"];

/** One chunk of forest: instanced trunks and crowns. */
function forestChunk(trees: readonly ForestTree[]): THREE.Group {
  const group = new THREE.Group();
  const trunk = new THREE.InstancedMesh(
    cylinder(9, 80, 0),
    new THREE.MeshLambertMaterial({ color: "#5d4330" }),
    trees.length,
  );
  const crowns = SPECIES_COLOURS.map(
    (colour, species) =>
      new THREE.InstancedMesh(
        species % 2 === 0
          ? new THREE.ConeGeometry(70, 200, 8).translate(0, 170, 0)
          : new THREE.SphereGeometry(80, 8, 6).translate(0, 150, 0),
        new THREE.MeshLambertMaterial({ color: colour }),
        trees.filter((tree) => tree.species === species).length,
      ),
  );
  const matrix = new THREE.Matrix4();
  const counts = [0, 0, 0, 0];
  trees.forEach((tree, index) => {
    matrix.compose(
      new THREE.Vector3(tree.x, GROUND_Y, tree.y),
      new THREE.Quaternion().setFromAxisAngle(new THREE.Vector3(0, 1, 0), tree.rotation),
      new THREE.Vector3(tree.scale, tree.scale * tree.heightScale, tree.scale),
    );
    trunk.setMatrixAt(index, matrix);
    crowns[tree.species].setMatrixAt(counts[tree.species]++, matrix);
  });
  group.add(trunk, ...crowns.filter((mesh) => mesh.count > 0));
  return group;
}

function flat(rect: { x: number; y: number; w: number; h: number }, colour: string, lift: number): THREE.Mesh {
  const mesh = new THREE.Mesh(
    new THREE.PlaneGeometry(rect.w, rect.h).rotateX(-Math.PI / 2),
    new THREE.MeshLambertMaterial({ color: colour }),
  );
  mesh.position.set(rect.x + rect.w / 2, GROUND_Y + lift, rect.y + rect.h / 2);
  return mesh;
}

/** The building steps of one exterior, in order. */
export function exteriorSteps(rooms: readonly FloorRoom[], lowEnd: boolean): Step[] {
  if (rooms.length === 0) return [];
  const layout = gardenLayout(rooms);
  const props = lowEnd ? layout.props.filter((prop) => !VEGETATION.includes(prop.kind)) : layout.props;
  const steps: Step[] = [
    (root) => {
      for (const surface of layout.surfaces)
        root.add(flat(surface, surface.kind === "lawn" ? "#4f6b33" : "#beb9ab", surface.kind === "lawn" ? 0 : 0.4));
    },
    (root) => root.add(...mergedProps(props)),
    (root) => {
      const pond = pondOf(rooms)!;
      [
        [1.12, "#79765b"],
        [1.04, "#617a62"],
        [0.98, "#315c60"],
        [0.8, "#254f58"],
      ].forEach(([scale, colour], layer) => {
        const shape = new THREE.Shape();
        for (let k = 0; k <= 48; k += 1) {
          const angle = (k / 48) * Math.PI * 2;
          const wobble = 1 + 0.055 * Math.sin(3 * angle) + 0.035 * Math.sin(5 * angle);
          const x = Math.cos(angle) * pond.rx * (scale as number) * wobble;
          const y = Math.sin(angle) * pond.ry * (scale as number) * wobble;
          if (k === 0) shape.moveTo(x, y);
          else shape.lineTo(x, y);
        }
        const mesh = new THREE.Mesh(
          new THREE.ShapeGeometry(shape).rotateX(Math.PI / 2),
          new THREE.MeshLambertMaterial({ color: colour as string }),
        );
        mesh.position.set(pond.x, GROUND_Y + 0.6 + layer * 0.2, pond.y);
        root.add(mesh);
      });
      if (!lowEnd) root.add(reedMesh(pond, GROUND_Y));
    },
  ];
  if (!lowEnd) {
    const chunks = new Map<string, ForestTree[]>();
    for (const tree of forestTrees(rooms, layout)) {
      const key = `${Math.floor(tree.x / CHUNK)}:${Math.floor(tree.y / CHUNK)}`;
      chunks.set(key, [...(chunks.get(key) ?? []), tree]);
    }
    for (const trees of chunks.values()) steps.push((root) => root.add(forestChunk(trees)));
  }
  const landscape = landscapeLayout(rooms)!;
  steps.push(
    (root) => root.add(...roadMeshes(landscape, GROUND_Y)),
    (root) => root.add(...buildingMeshes(landscape.buildings, GROUND_Y)),
    ...(lowEnd
      ? []
      : [(root: THREE.Group) => root.add(...meadowMeshes(meadowPlants(rooms, layout, landscape), GROUND_Y))]),
    (root) => root.add(lakeMesh(landscape, GROUND_Y)),
    ...landscape.mountains.map((mountain) => (root: THREE.Group) => {
      root.add(mountainMesh(mountain, landscape.mountains, GROUND_Y));
    }),
    (root) => root.add(...landmarkMeshes(landscape.landmarks, GROUND_Y)),
  );
  return steps;
}

export function roomsKey(rooms: readonly FloorRoom[]): string {
  return [...rooms]
    .sort((a, b) => (a.id < b.id ? -1 : 1))
    .map((room) => `${room.id}:${room.x}:${room.y}:${room.w}:${room.h}`)
    .join("|");
}

function dispose(root: THREE.Object3D): void {
  root.traverse((node) => {
    const mesh = node as THREE.Mesh;
    mesh.geometry?.dispose();
    (mesh.material as THREE.Material | undefined)?.dispose?.();
  });
}

type Built = { key: string; ids: string; root: THREE.Group; steps: Step[] };

/** The exterior host of the scene: update with the rooms, then advance while work is pending. */
export function createExteriorHost(parent: THREE.Group, now: () => number = () => performance.now()) {
  let cache: Built[] = [];
  let current: Built | null = null;
  return {
    /** Shows the exterior of these rooms; true when what is shown changed. */
    update(rooms: readonly FloorRoom[], lowEnd: boolean): boolean {
      const key = `${lowEnd}:${roomsKey(rooms)}`;
      if (current?.key === key) return false;
      const ids = rooms
        .map((room) => room.id)
        .sort()
        .join("|");
      if (current) parent.remove(current.root);
      let found = cache.find((entry) => entry.key === key) ?? null;
      // The same rooms with another geometry replace their old exterior.
      for (const stale of cache.filter((entry) => entry.ids === ids && entry.key !== key)) dispose(stale.root);
      cache = cache.filter((entry) => entry.ids !== ids || entry.key === key);
      if (!found) {
        found = { key, ids, root: new THREE.Group(), steps: exteriorSteps(rooms, lowEnd) };
        cache.push(found);
      }
      cache = [...cache.filter((entry) => entry !== found), found];
      while (cache.length > 2) dispose(cache.shift()!.root);
      current = found;
      parent.add(found.root);
      return true;
    },
    get pending(): boolean {
      return !!current && current.steps.length > 0;
    },
    /** Builds for at most 8 ms; true when something visible was added. */
    advance(): boolean {
      if (!current || current.steps.length === 0) return false;
      const started = now();
      let added = false;
      while (current.steps.length > 0 && now() - started < BUDGET_MS) {
        current.steps.shift()!(current.root);
        added = true;
      }
      if (current.steps.length === 0) {
        current.root.traverse((node) => {
          node.updateMatrix();
          node.matrixAutoUpdate = false;
        });
        current.root.updateMatrixWorld(true);
      }
      return added;
    },
    cached: () => cache.map((entry) => entry.key),
  };
}
