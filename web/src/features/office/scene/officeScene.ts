// The 3D office floor: a WebGL 2 renderer with the rooms of one space, their
// walls, doors and furniture, drawn only when something changed.
import * as THREE from "three";
import { isWidgetType, itemPivot, itemSize, type OfficeItem, type SeatPoint } from "../model/officeItems";
import { cameraPose, fieldOfView, WALL_HEIGHT, type Perspective } from "../model/projection";
import { roomDoors, roomWalls, wallFinish, type Door, type FloorRoom, type WallSegment } from "../model/roomGeometry";
import { createExteriorHost } from "../exterior/exteriorBuilder";
import { createGardenLights } from "../exterior/gardenLights";
import { afterFrameIdle } from "@/ui/lazy/afterFrameIdle";
import { foregroundGate } from "@/ui/lazy/foreground";
import { shellGlobal } from "@/platform/shell/pageApi";
import { probeRendererName, rendererName } from "./graphicsProbe";
import { lightKey, lightOfRooms, relightFurniture } from "./furnitureDimming";
import { buildFurniture, shapeKey } from "./furnitureModels";
import type { RoomDashboard } from "../model/roomDashboard";
import { disposeMerged, mergeByMaterial, moveToPickLayer, PICK_LAYER } from "./mergedFurniture";
import { glassMaterial, spanWallHeight } from "./paintedSurfaces";
import { compilePlainPrograms, drawPlainFrame } from "./plainFrame";
import { buildPresentationScreen, type PresentationScreen, type StageScreen } from "./presentationScreen";
import { createRoomLamps, lightRoom, roomLamps } from "./roomGlow";
import { buildRoomSign, signWall, type FreeWall } from "./roomSign";
import { buildRoomTrim, trimPieces, type FinishedSegment } from "./roomTrim";
import { createSpaceCache } from "./spaceCache";
import { applyThemeLights } from "./themeLights";
import { buildWallMurals } from "./wallMurals";
import { artWall, buildWallPictures, spaceBesidePictures } from "./wallPictures";
import { besideScreen, buildWallScreen, screenSlot, type ScreenLabels, type WallScreen } from "./wallScreen";

export type SceneRoom = FloorRoom & { name: string; wallColor: string; floorColor: string; lit: boolean };
export type SceneInput = {
  /** The space the rooms belong to: the scenes of the last two spaces shown are kept. */
  spaceId: string;
  rooms: SceneRoom[];
  items: OfficeItem[];
  angle: number;
  perspective: Perspective;
  width: number;
  height: number;
  scale: number;
  offsetX: number;
  offsetY: number;
  dark: boolean;
  presentationLabel: string;
  /** Each room's wall screen; a room without one, or without linked projects, shows none. */
  dashboards: ReadonlyMap<string, RoomDashboard>;
  screenLabels: ScreenLabels;
  /** The stage of each presentation zone, by the zone's item id. */
  stages: ReadonlyMap<string, StageScreen>;
};
/** What the last frame shows on the walls and screens, for the page to tell. */
export type SceneShown = {
  /** Room id → the wall screen's state and its done / total. */
  wallScreens: Record<string, string>;
  /** Room id → the decoration its murals show. */
  murals: Record<string, string>;
  /** Zone id → "running", "image", "message" or "waiting". */
  stages: Record<string, string>;
};
export type SceneStatus = {
  lowEnd: boolean;
  antialias: boolean;
  pixelRatio: number;
  shadowMapSize: number;
  renderer: string;
};

const SOFTWARE_RENDERERS = /swiftshader|llvmpipe|softpipe|swrast|software|basic render|gdi generic/i;
const WALL_THICKNESS = 10;
const DOOR_HEIGHT = 80;

/**
 * Whether the floor takes the low-end path. The desktop shell's web view masks the renderer's name, so there
 * the shell says whether WebGL is drawn by the processor.
 */
export function isLowEndDevice(
  rendererName: string,
  cores = navigator.hardwareConcurrency ?? 8,
  memory = (navigator as { deviceMemory?: number }).deviceMemory ?? 8,
  softwareByShell = shellGlobal()?.softwareRendering === true,
): boolean {
  const software = softwareByShell || SOFTWARE_RENDERERS.test(rendererName);
  return cores <= 2 || memory <= 2 || (cores <= 4 && memory <= 4) || software;
}

/** The settings a device gets: no antialias, a smaller shadow map and pixel ratio 1 on low-end devices. */
export function renderSettings(lowEnd: boolean, devicePixelRatio: number, width: number, height: number) {
  return {
    antialias: !lowEnd,
    powerPreference: lowEnd ? ("low-power" as const) : ("high-performance" as const),
    shadowMapSize: lowEnd ? 1024 : 2048,
    pixelRatio: Math.min(devicePixelRatio, lowEnd ? 1 : 2, Math.sqrt((1920 * 1080) / Math.max(1, width * height))),
  };
}

const WOOD_COLOUR = "#bb9866";

function wallPieces(
  segment: WallSegment,
  doors: Door[],
): Array<{ from: number; to: number; bottom: number; top: number }> {
  const openings = doors
    .filter(
      (door) => door.side === segment.side && door.start >= segment.start && door.start + door.width <= segment.end,
    )
    .sort((a, b) => a.start - b.start);
  const pieces: Array<{ from: number; to: number; bottom: number; top: number }> = [];
  let cursor = segment.start;
  for (const door of openings) {
    if (door.start > cursor) pieces.push({ from: cursor, to: door.start, bottom: 0, top: WALL_HEIGHT });
    pieces.push({ from: door.start, to: door.start + door.width, bottom: DOOR_HEIGHT, top: WALL_HEIGHT });
    cursor = door.start + door.width;
  }
  if (cursor < segment.end) pieces.push({ from: cursor, to: segment.end, bottom: 0, top: WALL_HEIGHT });
  return pieces;
}

type BuiltRoom = { node: THREE.Group; screen: WallScreen | null };

function buildRoom(
  room: SceneRoom,
  rooms: SceneRoom[],
  doors: Door[],
  look: { dark: boolean; lowEnd: boolean; withScreen: boolean },
): BuiltRoom {
  const { dark, lowEnd } = look;
  const group = new THREE.Group();
  const floor = new THREE.Mesh(
    new THREE.BoxGeometry(room.w, 8, room.h),
    new THREE.MeshLambertMaterial({ color: room.floorColor }),
  );
  floor.position.set(room.x + room.w / 2, -4, room.y + room.h / 2);
  floor.receiveShadow = true;
  group.add(floor);
  const freeWalls: FreeWall[] = [];
  const finished: FinishedSegment[] = [];
  for (const segment of roomWalls(room, rooms)) {
    const finish = wallFinish(room, segment, rooms);
    finished.push({ ...segment, finish });
    const material =
      finish === "glass"
        ? glassMaterial()
        : new THREE.MeshLambertMaterial({ color: finish === "wood" ? WOOD_COLOUR : room.wallColor });
    for (const piece of wallPieces(segment, doors)) {
      if (piece.bottom === 0)
        freeWalls.push({ side: segment.side, from: piece.from, to: piece.to, solid: finish === "solid" });
      const length = piece.to - piece.from;
      const height = piece.top - piece.bottom;
      const horizontal = segment.side === "north" || segment.side === "south";
      const geometry = new THREE.BoxGeometry(
        horizontal ? length : WALL_THICKNESS,
        height,
        horizontal ? WALL_THICKNESS : length,
      );
      if (finish === "glass") spanWallHeight(geometry, piece.bottom, height);
      const mesh = new THREE.Mesh(geometry, material);
      const along = (piece.from + piece.to) / 2;
      const line = { north: room.y, south: room.y + room.h, west: room.x, east: room.x + room.w }[segment.side];
      if (horizontal) mesh.position.set(along, piece.bottom + height / 2, line);
      else mesh.position.set(line, piece.bottom + height / 2, along);
      mesh.castShadow = finish !== "glass";
      mesh.userData.pickThrough = finish === "glass";
      group.add(mesh);
    }
  }
  const trim = buildRoomTrim(room, trimPieces(finished, doors, WALL_THICKNESS));
  if (trim) group.add(trim);
  const murals = buildWallMurals(room, doors, WALL_THICKNESS, !lowEnd);
  if (murals) group.add(murals);
  const art = artWall(freeWalls);
  if (art) group.add(buildWallPictures(room, art, WALL_THICKNESS));
  const slot = art && look.withScreen ? screenSlot(art) : null;
  const screen = art && slot ? buildWallScreen(room, art, slot, WALL_THICKNESS) : null;
  if (screen) group.add(screen.node);
  const wall = signWall(
    freeWalls.flatMap((free) => {
      if (free !== art) return [free];
      return screen && slot ? besideScreen(free, slot) : [spaceBesidePictures(free)];
    }),
  );
  const sign = wall ? buildRoomSign(room, wall, WALL_THICKNESS) : null;
  if (sign) group.add(sign);
  lightRoom(group, room.lit, dark);
  return { node: group, screen };
}

/** Whether a room's wall has a screen: once it is known to have linked projects. */
function hasWallScreen(dashboard: RoomDashboard | undefined): boolean {
  return !!dashboard && dashboard.state !== "unassigned";
}

/** Whether a new input draws the frame already drawn: the same rooms, furniture list, view and theme. */
export function sameFrame(a: SceneInput, b: SceneInput): boolean {
  return (
    a.spaceId === b.spaceId &&
    a.items === b.items &&
    a.angle === b.angle &&
    a.width === b.width &&
    a.height === b.height &&
    a.scale === b.scale &&
    a.offsetX === b.offsetX &&
    a.offsetY === b.offsetY &&
    a.dark === b.dark &&
    a.presentationLabel === b.presentationLabel &&
    a.dashboards === b.dashboards &&
    a.screenLabels === b.screenLabels &&
    a.stages === b.stages &&
    JSON.stringify([a.rooms, a.perspective]) === JSON.stringify([b.rooms, b.perspective])
  );
}

function disposeTree(root: THREE.Object3D): void {
  root.traverse((node) => {
    const mesh = node as THREE.Mesh;
    if (!mesh.isMesh) return;
    mesh.geometry.dispose();
    for (const material of Array.isArray(mesh.material) ? mesh.material : [mesh.material]) {
      const textured = material as THREE.MeshBasicMaterial;
      textured.map?.dispose();
      material.dispose();
    }
  });
}

/**
 * Built furniture shared by shape: items of one shape key use one prototype's
 * geometry and materials; a prototype goes once its last instance does.
 */
export function createFurniturePrototypes(build: (item: OfficeItem) => THREE.Group = buildFurniture) {
  const prototypes = new Map<string, { node: THREE.Group; users: number }>();
  return {
    instance(item: OfficeItem, shape: string): THREE.Group {
      let prototype = prototypes.get(shape);
      if (!prototype) {
        prototype = { node: build(item), users: 0 };
        prototypes.set(shape, prototype);
      }
      prototype.users += 1;
      return prototype.node.clone();
    },
    release(shape: string): void {
      const prototype = prototypes.get(shape);
      if (!prototype || --prototype.users > 0) return;
      disposeTree(prototype.node);
      prototypes.delete(shape);
    },
    clear(): void {
      for (const { node } of prototypes.values()) disposeTree(node);
      prototypes.clear();
    },
    get size() {
      return prototypes.size;
    },
  };
}

type HeldItem = {
  shape: string;
  node: THREE.Group;
  body: THREE.Group;
  placed: string;
  stage: PresentationScreen | null;
};
/** One space's part of the scene: its rooms, its items (picked) and its furniture as drawn. */
type SpaceScene = {
  root: THREE.Group;
  rooms: THREE.Group;
  furniture: THREE.Group;
  drawn: THREE.Group;
  roomNodes: Map<string, { key: string } & BuiltRoom>;
  itemNodes: Map<string, HeldItem>;
  meshes: number;
  /** The rooms' light the drawn furniture was last written with. */
  light: string;
};
const MAX_KEPT_SPACES = 2;

export type OfficeScene = {
  update(input: SceneInput): void;
  pick(clientX: number, clientY: number): string | null;
  highlightSeat(seat: SeatPoint | null): void;
  status(): SceneStatus;
  dispose(): void;
};

export type SceneCallbacks = {
  onError: (message: string | null) => void;
  /**
   * After each drawn frame, with the frame's draw calls and the meshes they draw (merged ones counted
   * apart), and what its walls and screens show; null for a plain frame, which a full one follows.
   */
  onDrawn?: (drawCalls: number, meshes: number, shown: SceneShown | null) => void;
};

/** Starts the renderer on the canvas; throws with the user's text when WebGL 2 is missing. */
export function createOfficeScene(
  canvas: HTMLCanvasElement,
  callbacks: SceneCallbacks,
  texts: { lost: string; noWebgl: string },
): OfficeScene {
  let renderer: THREE.WebGLRenderer | null = null;
  let status: SceneStatus;
  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera();
  const hemisphere = new THREE.HemisphereLight("#fff7e5", "#60704a", 1.15);
  const sun = new THREE.DirectionalLight("#fff3df", 3.2);
  const fill = new THREE.DirectionalLight("#d5e5f1", 0.45);
  fill.position.set(-1000, 1400, 500);
  sun.castShadow = true;
  sun.shadow.normalBias = 0.35;
  sun.shadow.bias = -0.0001;
  scene.add(hemisphere, sun, sun.target, fill);
  const lamps = createRoomLamps(scene);
  const gardenLights = createGardenLights(scene);
  const exteriorRoot = new THREE.Group();
  scene.add(exteriorRoot);
  const exterior = createExteriorHost(exteriorRoot);
  let buildFrame = 0;
  const ring = new THREE.Mesh(
    new THREE.RingGeometry(14, 20, 32),
    new THREE.MeshBasicMaterial({ color: "#e4b343", side: THREE.DoubleSide }),
  );
  ring.rotation.x = -Math.PI / 2;
  ring.visible = false;
  scene.add(ring);

  const prototypes = createFurniturePrototypes();
  const spaces = createSpaceCache(createSpaceScene, disposeSpace, MAX_KEPT_SPACES);
  let space = createSpaceScene();
  let last: SceneInput | null = null;
  let lost = false;
  let frame = 0;
  // A software renderer's first frame is drawn plain, the full frame once the page has settled after it.
  let plainNext = false;
  let cancelFullFrame = () => {};
  let cancelHeldDraw = () => {};
  let cancelHeldExterior = () => {};

  function start(): void {
    const probed = probeRendererName();
    if (probed === null) throw new Error(texts.noWebgl);
    const lowEnd = isLowEndDevice(probed);
    const settings = renderSettings(lowEnd, window.devicePixelRatio || 1, canvas.clientWidth, canvas.clientHeight);
    const context = canvas.getContext("webgl2", {
      alpha: true,
      antialias: settings.antialias,
      powerPreference: settings.powerPreference,
    });
    if (!context) throw new Error(texts.noWebgl);
    const name = rendererName(context);
    renderer = new THREE.WebGLRenderer({
      canvas,
      context,
      antialias: settings.antialias,
      alpha: true,
      powerPreference: settings.powerPreference,
    });
    renderer.outputColorSpace = THREE.SRGBColorSpace;
    renderer.toneMapping = THREE.ACESFilmicToneMapping;
    renderer.shadowMap.enabled = true;
    renderer.shadowMap.type = THREE.PCFShadowMap;
    renderer.shadowMap.autoUpdate = false;
    renderer.setClearColor(0x000000, 0);
    renderer.setPixelRatio(settings.pixelRatio);
    sun.shadow.mapSize.set(settings.shadowMapSize, settings.shadowMapSize);
    plainNext = lowEnd;
    status = {
      lowEnd,
      antialias: context.getContextAttributes()?.antialias ?? settings.antialias,
      pixelRatio: settings.pixelRatio,
      shadowMapSize: settings.shadowMapSize,
      renderer: name,
    };
  }

  const onLost = (event: Event) => {
    event.preventDefault();
    lost = true;
    callbacks.onError(texts.lost);
  };
  const onRestored = () => {
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        lost = false;
        try {
          cancelFullFrame();
          renderer?.dispose();
          renderer = null;
          disposeSpaces();
          prototypes.clear();
          start();
          callbacks.onError(null);
          if (last) apply(last, true);
        } catch (failure) {
          callbacks.onError(failure instanceof Error ? failure.message : String(failure));
        }
      }),
    );
  };
  canvas.addEventListener("webglcontextlost", onLost);
  canvas.addEventListener("webglcontextrestored", onRestored);
  start();

  function syncRooms(input: SceneInput): boolean {
    const doors = roomDoors(input.rooms);
    let changed = false;
    const seen = new Set<string>();
    for (const room of input.rooms) {
      seen.add(room.id);
      const neighbours = input.rooms
        .filter((other) => other.id !== room.id)
        .map((other) => [other.x, other.y, other.w, other.h, other.wallColor]);
      const withScreen = hasWallScreen(input.dashboards.get(room.id));
      const key = JSON.stringify([room, neighbours, doors.get(room.id), input.dark, withScreen]);
      const held = space.roomNodes.get(room.id);
      if (held?.key === key) continue;
      if (held) {
        space.rooms.remove(held.node);
        disposeTree(held.node);
      }
      const look = { dark: input.dark, lowEnd: status.lowEnd, withScreen };
      const built = buildRoom(room, input.rooms, doors.get(room.id) ?? [], look);
      space.rooms.add(built.node);
      space.roomNodes.set(room.id, { key, ...built });
      changed = true;
    }
    for (const [id, held] of space.roomNodes)
      if (!seen.has(id)) {
        space.rooms.remove(held.node);
        disposeTree(held.node);
        space.roomNodes.delete(id);
        changed = true;
      }
    return changed;
  }

  // An item's node holds its body, an instance of its shape's prototype, and its own parts (a screen).
  function releaseItem(held: HeldItem): void {
    held.node.remove(held.body);
    prototypes.release(held.shape);
    disposeTree(held.node);
  }

  function syncItems(input: SceneInput): boolean {
    let changed = false;
    const seen = new Set<string>();
    for (const item of input.items) {
      if (isWidgetType(item.type)) continue;
      seen.add(item.id);
      const shape = shapeKey(item);
      let held = space.itemNodes.get(item.id);
      if (!held || held.shape !== shape) {
        if (held) {
          space.furniture.remove(held.node);
          releaseItem(held);
        }
        const node = new THREE.Group();
        const body = prototypes.instance(item, shape);
        moveToPickLayer(body);
        node.add(body);
        const stage = item.type === "presentation" ? buildPresentationScreen(status.lowEnd ? 0.5 : 1) : null;
        if (stage) {
          stage.mesh.position.y = 52;
          Object.assign(stage.mesh.userData, { dx: 160, dz: 12.5 });
          node.add(stage.mesh);
        }
        node.traverse((child) => (child.userData.itemId = item.id));
        held = { shape, node, body, placed: "", stage };
        space.itemNodes.set(item.id, held);
        space.furniture.add(node);
        changed = true;
      }
      const placed = JSON.stringify([item.x, item.y, item.rotation ?? 0, item.teamId ?? null]);
      if (held.placed !== placed) {
        placeItem(held.node, item);
        held.node.traverse((child) => (child.userData.roomId = item.teamId ?? null));
        held.placed = placed;
        changed = true;
      }
    }
    for (const [id, held] of space.itemNodes)
      if (!seen.has(id)) {
        space.furniture.remove(held.node);
        releaseItem(held);
        space.itemNodes.delete(id);
        changed = true;
      }
    return changed;
  }

  // The wall screens and the zones' stages, painted again only where what they show changed.
  function paintScreens(input: SceneInput): SceneShown {
    const shown: SceneShown = { wallScreens: {}, murals: {}, stages: {} };
    for (const [roomId, held] of space.roomNodes) {
      const artwork = held.node.children.find((child) => typeof child.userData.artwork === "string");
      if (artwork) shown.murals[roomId] = artwork.userData.artwork;
      const dashboard = input.dashboards.get(roomId);
      if (!held.screen || !dashboard) continue;
      held.screen.show(dashboard, input.screenLabels);
      shown.wallScreens[roomId] = `${dashboard.state}:${dashboard.done}/${dashboard.total}`;
    }
    for (const [itemId, held] of space.itemNodes) {
      if (!held.stage) continue;
      const stage = input.stages.get(itemId) ?? null;
      held.stage.show(stage, input.presentationLabel);
      shown.stages[itemId] = stage?.started
        ? "running"
        : stage?.message.trim()
          ? "message"
          : stage?.image
            ? "image"
            : "waiting";
    }
    return shown;
  }

  function placeItem(node: THREE.Group, item: OfficeItem): void {
    const { w, h } = itemSize(item);
    const pivot = itemPivot(item);
    node.children.forEach((child) =>
      child.position.set(-w / 2 + (child.userData.dx ?? 0), child.position.y, -h / 2 + (child.userData.dz ?? 0)),
    );
    node.position.set(pivot.x, 0, pivot.y);
    node.rotation.y = -((item.rotation ?? 0) * Math.PI) / 180;
  }

  // The drawn furniture: one mesh per material for every item's coloured meshes, lit as its room.
  function mergeFurniture(input: SceneInput): void {
    space.root.remove(space.drawn);
    disposeMerged(space.drawn);
    space.drawn = mergeByMaterial(space.furniture, lightOfRooms(input.rooms, input.dark));
    space.light = lightKey(input.rooms, input.dark);
    space.root.add(space.drawn);
    space.meshes = 0;
    for (const root of [space.rooms, space.furniture])
      root.traverse((node) => ((node as THREE.Mesh).isMesh ? (space.meshes += 1) : undefined));
  }

  function createSpaceScene(): SpaceScene {
    const rooms = new THREE.Group();
    const furniture = new THREE.Group();
    const drawn = new THREE.Group();
    const root = new THREE.Group();
    root.add(rooms, furniture, drawn);
    return { root, rooms, furniture, drawn, roomNodes: new Map(), itemNodes: new Map(), meshes: 0, light: "" };
  }

  function disposeSpace(held: SpaceScene): void {
    scene.remove(held.root);
    for (const { node } of held.roomNodes.values()) disposeTree(node);
    for (const item of held.itemNodes.values()) releaseItem(item);
    disposeMerged(held.drawn);
    held.roomNodes.clear();
    held.itemNodes.clear();
  }

  function disposeSpaces(): void {
    spaces.clear();
    disposeSpace(space);
    space = createSpaceScene();
  }

  /** Shows the space's scene, kept from before or new; whether it is another than the one shown. */
  function showSpace(spaceId: string): boolean {
    const shown = spaces.show(spaceId);
    if (shown === space) return false;
    scene.remove(space.root);
    space = shown;
    scene.add(space.root);
    return true;
  }

  function apply(input: SceneInput, force = false): void {
    if (!renderer || lost) return;
    const switched = showSpace(input.spaceId);
    const roomsChanged = syncRooms(input) || switched;
    if (plainNext) compilePlainPrograms(renderer, scene, space.rooms, camera);
    const itemsChanged = syncItems(input);
    if (itemsChanged || force) mergeFurniture(input);
    else if (space.light !== lightKey(input.rooms, input.dark)) {
      relightFurniture(space.drawn, lightOfRooms(input.rooms, input.dark));
      space.light = lightKey(input.rooms, input.dark);
    }
    const rebuilt = itemsChanged || roomsChanged || force;
    renderer.setSize(input.width, input.height, false);
    const pose = cameraPose(input.angle, input.perspective);
    camera.position.set(...pose.position);
    camera.lookAt(...pose.target);
    camera.near = pose.near;
    camera.far = pose.far;
    camera.fov = fieldOfView(input.height, input.perspective, input.scale);
    camera.aspect = input.width / Math.max(1, input.height);
    camera.setViewOffset(input.width, input.height, -input.offsetX, -input.offsetY, input.width, input.height);
    camera.updateProjectionMatrix();
    applyThemeLights(renderer, { hemisphere, sun, fill }, input.dark);
    lamps.update(roomLamps(input.rooms, input.dark), !status.lowEnd, input.dark);
    gardenLights.update(input.rooms, input.dark, !status.lowEnd);
    if (rebuilt) {
      const bounds = new THREE.Box3().setFromObject(space.rooms);
      const cx = bounds.isEmpty() ? 500 : (bounds.min.x + bounds.max.x) / 2;
      const cz = bounds.isEmpty() ? 350 : (bounds.min.z + bounds.max.z) / 2;
      const extent =
        (bounds.isEmpty() ? 1000 : Math.max(bounds.max.x - bounds.min.x, bounds.max.z - bounds.min.z)) + 300;
      sun.position.set(cx - 0.4 * extent, extent, cz + 0.3 * extent);
      sun.target.position.set(cx, 0, cz);
      Object.assign(sun.shadow.camera, { left: -extent, right: extent, top: extent, bottom: -extent, far: 4 * extent });
      sun.shadow.camera.updateProjectionMatrix();
      renderer.shadowMap.needsUpdate = true;
    }
    const shown = paintScreens(input);
    const plain = plainNext;
    plainNext = false;
    const drawing = renderer;
    if (plain) drawPlainFrame(scene, () => drawing.render(scene, camera));
    else renderer.render(scene, camera);
    callbacks.onDrawn?.(renderer.info.render.calls, space.meshes, plain ? null : shown);
    if (plain) scheduleFullFrame(input);
    // Software renderers draw the rooms alone: the exterior's fill and meshes would cost them every frame.
    if (!status.lowEnd && (exterior.update(input.rooms, false) || exterior.pending)) scheduleExterior();
  }

  // The exterior grows a few pieces per frame, redrawing while work is left; a call being set up goes first.
  function scheduleExterior(): void {
    cancelAnimationFrame(buildFrame);
    cancelHeldExterior();
    cancelHeldExterior = foregroundGate.whenReleased(() => {
      buildFrame = requestAnimationFrame(() => {
        if (!renderer || lost) return;
        if (exterior.advance()) {
          renderer.shadowMap.needsUpdate = true;
          renderer.render(scene, camera);
        }
        if (exterior.pending) scheduleExterior();
      });
    });
  }

  // The full frame waits for the page to idle twice: the page's work that the plain frame held back
  // (the people over the floor, whose data came in meanwhile) goes first.
  function scheduleFullFrame(input: SceneInput): void {
    cancelFullFrame = afterFrameIdle(() => {
      cancelFullFrame = afterFrameIdle(() => drawFull(input));
    });
  }

  // The frame after a plain one: the shadows are drawn afresh, the painted surfaces shown again.
  function drawFull(input: SceneInput): void {
    if (!renderer || lost) return;
    renderer.shadowMap.needsUpdate = true;
    scheduleDraw(last ?? input);
  }

  function draw(input: SceneInput): void {
    try {
      apply(input);
    } catch (failure) {
      callbacks.onError(failure instanceof Error ? failure.message : String(failure));
    }
  }

  // A call being set up goes first (software renderers take whole cores): the floor catches up after.
  function scheduleDraw(input: SceneInput): void {
    cancelAnimationFrame(frame);
    cancelFullFrame();
    cancelHeldDraw();
    cancelHeldDraw = foregroundGate.whenReleased(() => {
      frame = requestAnimationFrame(() => draw(last ?? input));
    });
  }

  const raycaster = new THREE.Raycaster();
  raycaster.layers.enable(PICK_LAYER);
  return {
    update(input) {
      // A page render that changed nothing the scene shows (people moving, for one) draws no frame.
      if (last && sameFrame(last, input)) return;
      const first = !last;
      last = input;
      // The first frame is drawn at once (the floor has waited for it since the canvas appeared), unless
      // a call is being set up: then it is drawn as soon as the call is through.
      if (first) {
        cancelHeldDraw();
        cancelHeldDraw = foregroundGate.whenReleased(() => draw(last ?? input));
      } else scheduleDraw(input);
    },
    pick(clientX, clientY) {
      const rect = canvas.getBoundingClientRect();
      const pointer = new THREE.Vector2(
        ((clientX - rect.left) / rect.width) * 2 - 1,
        -((clientY - rect.top) / rect.height) * 2 + 1,
      );
      raycaster.setFromCamera(pointer, camera);
      for (const hit of raycaster.intersectObjects(space.furniture.children, true)) {
        if (hit.object.userData.pickThrough || !hit.object.visible) continue;
        if (typeof hit.object.userData.itemId === "string") return hit.object.userData.itemId;
      }
      return null;
    },
    highlightSeat(seat) {
      ring.visible = !!seat;
      if (seat) ring.position.set(seat.x, 1, seat.y);
      if (last) scheduleDraw(last);
    },
    status: () => status,
    dispose() {
      cancelAnimationFrame(frame);
      cancelFullFrame();
      cancelHeldDraw();
      cancelAnimationFrame(buildFrame);
      cancelHeldExterior();
      canvas.removeEventListener("webglcontextlost", onLost);
      canvas.removeEventListener("webglcontextrestored", onRestored);
      disposeSpaces();
      prototypes.clear();
      disposeTree(scene);
      renderer?.dispose();
      renderer = null;
    },
  };
}
