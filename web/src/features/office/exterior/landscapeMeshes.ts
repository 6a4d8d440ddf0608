// The far landscape as scene pieces: the roads as ribbons, the neighbourhood
// and the landmarks as instanced blocks, the lake, and each mountain as a
// vertex-coloured radial mesh with snow above a wavy line; the meadow and
// the pond's reeds as instanced plants.
import * as THREE from "three";
import {
  landscapeHeight,
  shoreline,
  type Building,
  type Landmark,
  type Landscape,
  type Mountain,
  type Point,
} from "./landscape";
import { hashNoise } from "./gardenLayout";
import type { MeadowPlant } from "./meadow";

const BUILDING_STYLES = [
  { w: 520, h: 380, d: 420, colour: "#d6cfc2" },
  { w: 420, h: 620, d: 420, colour: "#c3c9cc" },
  { w: 640, h: 260, d: 480, colour: "#d9c3a5" },
];
const LANDMARK_STYLES: Record<Landmark["style"], { h: number; colour: string }> = {
  office: { h: 1100, colour: "#aab8c0" },
  hotel: { h: 800, colour: "#e0d6c4" },
  civic: { h: 520, colour: "#d8cdb8" },
};

/** A flat band along a polyline, `width` wide, at height `y`. */
export function ribbon(line: readonly Point[], width: number, y: number): THREE.BufferGeometry {
  const positions: number[] = [];
  const indices: number[] = [];
  line.forEach((point, i) => {
    const next = line[Math.min(line.length - 1, i + 1)];
    const previous = line[Math.max(0, i - 1)];
    const dx = next.x - previous.x;
    const dy = next.y - previous.y;
    const length = Math.hypot(dx, dy) || 1;
    const nx = (-dy / length) * (width / 2);
    const ny = (dx / length) * (width / 2);
    positions.push(point.x + nx, y, point.y + ny, point.x - nx, y, point.y - ny);
    if (i > 0) indices.push(2 * i - 2, 2 * i - 1, 2 * i, 2 * i - 1, 2 * i + 1, 2 * i);
  });
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.Float32BufferAttribute(positions, 3));
  geometry.setIndex(indices);
  geometry.computeVertexNormals();
  return geometry;
}

const lambert = (colour: string) => new THREE.MeshLambertMaterial({ color: colour, side: THREE.DoubleSide });

export function roadMeshes(landscape: Landscape, ground: number): THREE.Mesh[] {
  const roads = landscape.roads
    .filter((road) => road.length > 1)
    .flatMap((road) => [
      new THREE.Mesh(ribbon(road, 560, ground + 0.2), lambert("#b8b2a6")),
      new THREE.Mesh(ribbon(road, 440, ground + 0.4), lambert("#343a3f")),
    ]);
  // Access roads: a 104-wide carriageway between kerbs.
  const access = landscape.accessRoads
    .filter((road) => road.length > 1)
    .flatMap((road) => [
      new THREE.Mesh(ribbon(road, 120, ground + 0.3), lambert("#d9d4c9")),
      new THREE.Mesh(ribbon(road, 104, ground + 0.5), lambert("#3d4348")),
    ]);
  return [...roads, ...access];
}

const MEADOW_SHAPES: Array<{ geometry: () => THREE.BufferGeometry; colour: string }> = [
  { geometry: () => new THREE.ConeGeometry(16, 30, 5).translate(0, 15, 0), colour: "#6b8f3a" },
  { geometry: () => new THREE.SphereGeometry(11, 6, 4).translate(0, 16, 0), colour: "#e0c341" },
  { geometry: () => new THREE.ConeGeometry(26, 44, 6).translate(0, 22, 0), colour: "#4f7a3a" },
  { geometry: () => new THREE.SphereGeometry(34, 7, 5).scale(1, 0.7, 1).translate(0, 20, 0), colour: "#3f6b2f" },
];

/** The meadow as one instanced mesh per kind of plant. */
export function meadowMeshes(plants: readonly MeadowPlant[], ground: number): THREE.InstancedMesh[] {
  const up = new THREE.Vector3(0, 1, 0);
  const matrix = new THREE.Matrix4();
  return MEADOW_SHAPES.flatMap((shape, type) => {
    const ofType = plants.filter((plant) => plant.type === type);
    if (!ofType.length) return [];
    const mesh = new THREE.InstancedMesh(shape.geometry(), lambert(shape.colour), ofType.length);
    ofType.forEach((plant, index) => {
      matrix.compose(
        new THREE.Vector3(plant.x, ground, plant.y),
        new THREE.Quaternion().setFromAxisAngle(up, plant.rotation),
        new THREE.Vector3(plant.scale, plant.scale, plant.scale),
      );
      mesh.setMatrixAt(index, matrix);
    });
    return [mesh];
  });
}

/** Reeds in tufts along the pond's rim, from the same hash as the rest. */
export function reedMesh(pond: { x: number; y: number; rx: number; ry: number }, ground: number): THREE.InstancedMesh {
  const count = 36;
  const mesh = new THREE.InstancedMesh(
    new THREE.CylinderGeometry(1.6, 2.4, 1, 4).translate(0, 0.5, 0),
    lambert("#7b8a45"),
    count,
  );
  const matrix = new THREE.Matrix4();
  for (let k = 0; k < count; k += 1) {
    const angle = 2 * Math.PI * hashNoise(k, 0, 60);
    const rim = 0.96 + 0.08 * hashNoise(k, 1, 60);
    const height = 40 + 34 * hashNoise(k, 2, 60);
    matrix.compose(
      new THREE.Vector3(pond.x + Math.cos(angle) * pond.rx * rim, ground, pond.y + Math.sin(angle) * pond.ry * rim),
      new THREE.Quaternion(),
      new THREE.Vector3(1, height, 1),
    );
    mesh.setMatrixAt(k, matrix);
  }
  return mesh;
}

function blocks(
  items: ReadonlyArray<{ x: number; y: number; angle: number }>,
  size: { w: number; h: number; d: number },
  colour: string,
  ground: number,
): THREE.InstancedMesh {
  const mesh = new THREE.InstancedMesh(
    new THREE.BoxGeometry(size.w, size.h, size.d).translate(0, size.h / 2, 0),
    lambert(colour),
    items.length,
  );
  const matrix = new THREE.Matrix4();
  const up = new THREE.Vector3(0, 1, 0);
  items.forEach((item, index) => {
    matrix.compose(
      new THREE.Vector3(item.x, ground, item.y),
      new THREE.Quaternion().setFromAxisAngle(up, -item.angle),
      new THREE.Vector3(1, 1, 1),
    );
    mesh.setMatrixAt(index, matrix);
  });
  return mesh;
}

export function buildingMeshes(buildings: readonly Building[], ground: number): THREE.InstancedMesh[] {
  return BUILDING_STYLES.flatMap((style, index) => {
    const mine = buildings
      .filter((building) => building.style === index)
      .map((building) => ({ x: building.x, y: building.y, angle: (building.quarterTurns * Math.PI) / 2 }));
    if (mine.length === 0) return [];
    const mesh = blocks(mine, style, style.colour, ground);
    mesh.userData.exteriorKey = `building:${index}`;
    return [mesh];
  });
}

export function landmarkMeshes(landmarks: readonly Landmark[], ground: number): THREE.InstancedMesh[] {
  return (Object.keys(LANDMARK_STYLES) as Array<Landmark["style"]>).flatMap((style) => {
    const mine = landmarks.filter((landmark) => landmark.style === style);
    if (mine.length === 0) return [];
    const { h, colour } = LANDMARK_STYLES[style];
    const mesh = blocks(
      mine.map((landmark) => ({ x: landmark.x, y: landmark.y, angle: landmark.rotation })),
      { w: 800, h, d: 600 },
      colour,
      ground,
    );
    mesh.userData.exteriorKey = `landmark:${style}`;
    return [mesh];
  });
}

/** The lake: the water north of the shore across the frame. */
export function lakeMesh(landscape: Landscape, ground: number): THREE.Mesh {
  const { frame, lakeAnchor } = landscape;
  const shape = new THREE.Shape();
  const steps = 80;
  for (let k = 0; k <= steps; k += 1) {
    const x = frame.x + (frame.w * k) / steps;
    const y = Math.max(frame.y, shoreline(lakeAnchor, x - lakeAnchor.x));
    if (k === 0) shape.moveTo(x, y);
    else shape.lineTo(x, y);
  }
  shape.lineTo(frame.x + frame.w, frame.y - 40000);
  shape.lineTo(frame.x, frame.y - 40000);
  const mesh = new THREE.Mesh(new THREE.ShapeGeometry(shape).rotateX(Math.PI / 2), lambert("#4f8f91"));
  mesh.position.y = ground + 0.8;
  mesh.userData.exteriorKey = "landscape:lake";
  return mesh;
}

const ROCK_LOW = new THREE.Color("#82979e");
const ROCK_HIGH = new THREE.Color("#9babb0");
const SNOW = new THREE.Color("#cbd5d5");

/** A mountain as 32 rings of 80 segments, coloured by height, snow above about 69% of its peak. */
export function mountainMesh(mountain: Mountain, all: readonly Mountain[], ground: number): THREE.Mesh {
  const rings = 32;
  const segments = 80;
  const positions: number[] = [];
  const colours: number[] = [];
  const indices: number[] = [];
  const colour = new THREE.Color();
  for (let ring = 0; ring <= rings; ring += 1)
    for (let segment = 0; segment < segments; segment += 1) {
      const rho = ring / rings;
      const theta = (segment / segments) * Math.PI * 2;
      const x = mountain.x + Math.cos(theta) * rho * mountain.rx;
      const y = mountain.y + Math.sin(theta) * rho * mountain.ry;
      const height = landscapeHeight(all, { x, y });
      positions.push(x, ground + height, y);
      const snowLine = mountain.height * (0.69 + 0.04 * Math.sin(7 * theta + mountain.seed));
      if (height > snowLine) colour.copy(SNOW);
      else colour.copy(ROCK_LOW).lerp(ROCK_HIGH, Math.min(1, height / mountain.height));
      colours.push(colour.r, colour.g, colour.b);
      if (ring > 0) {
        const a = (ring - 1) * segments + segment;
        const b = (ring - 1) * segments + ((segment + 1) % segments);
        const c = ring * segments + segment;
        const d = ring * segments + ((segment + 1) % segments);
        indices.push(a, c, b, b, c, d);
      }
    }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute("color", new THREE.Float32BufferAttribute(colours, 3));
  geometry.setIndex(indices);
  geometry.computeVertexNormals();
  const mesh = new THREE.Mesh(geometry, new THREE.MeshLambertMaterial({ vertexColors: true }));
  mesh.userData.exteriorKey = `landscape:mountain:${mountain.seed}`;
  return mesh;
}
