// The live office floor: the rooms of the current space in one of three
// styles, the people on their seats, seat markers to walk to, and the
// ways to move between rooms.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useResolvedTheme } from "@/features/theme";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { initialsOfName } from "@/ui/InitialsAvatar";
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import { NativeVideoPreview } from "@/features/calls";
import { STATUS_DOT, isPersonStatus } from "@/features/presence";
import { isDesktopApp, listenDesktop } from "@/platform/shell/desktop";
import {
  areaNeighbours,
  clampCamera,
  deriveView,
  easeOutCubic,
  HOME_CAMERA,
  homeExtent,
  OFFICE_STYLES,
  roomAreas,
  smoothStep,
  walkSpeed,
  zoomAbout,
  zoomLimits,
  type Camera,
  type Direction,
  type OfficeStyle,
} from "../model/floorView";
import {
  type OfficeItem,
  itemFootprint,
  itemSeats,
  isFurnitureType,
  isWidgetType,
  isZoneType,
  type SeatPoint,
} from "../model/officeItems";
import { itemTypeLabelKey } from "../model/furnitureCatalogue";
import { findDoorRoute, findPath, pathLength, pointAlong, type Point } from "../model/paths";
import { AVATAR_HEIGHT, cameraPose, perspectiveOf, projectedBounds, projectPoint } from "../model/projection";
import { rectContainsPoint, roomsBounds } from "../model/roomGeometry";
import { pickAutoSeat, seatTaken, takenSeatIds } from "../model/seating";
import { litRoomIds } from "../model/litRooms";
import { standingCard, visitorIn, type StandingCard } from "../model/standingCards";
import { HORIZON_MASK_GRADIENT, horizonMaskHeight } from "./horizonMask";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";
import { DeskPlantButton, DeskPlantGame } from "@/features/desk-plant";
import { groupOverlappingAvatars } from "../model/avatarGroups";
import { floorCallFaces, type CallFace } from "../media/floorCallFaces";
import { AvatarGroups, type ShownGroup } from "./AvatarGroups";
import { FloorEditor } from "./FloorEditor";
import { InPlaceEditor } from "./InPlaceEditor";
import { FloorLayers } from "./FloorLayers";
import type { FloorLayerPerson, FloorOverflowPerson } from "./floorLayers";
import { firstViewGate } from "@/ui/lazy/firstView";
import { Scene3D } from "./Scene3D";
import { useFloor, type FloorPerson } from "./useFloor";
import { useZoneCall } from "./useZoneCall";

const STYLE_KEY = "plinthwick-office-style:";
const ARROW_KEYS: Record<string, Direction> = {
  ArrowLeft: "left",
  ArrowRight: "right",
  ArrowUp: "up",
  ArrowDown: "down",
};
const SWIPE_DIRECTIONS: Record<string, Direction> = { previous: "left", next: "right", up: "up", down: "down" };
const ZONE_FILL: Record<string, [string, string]> = {
  desk: ["#ffe7a3", "#e8c56a"],
  cafe: ["#ffe7a3", "#e8c56a"],
  armchair: ["#ffe7a3", "#e8c56a"],
  lounge: ["#add5ff", "#7db6ed"],
  meeting: ["#dfc5fa", "#bc99e2"],
  arcade: ["#dfc5fa", "#bc99e2"],
  presentation: ["#b4e8b5", "#83c887"],
};

function readStyle(userId: string): OfficeStyle {
  const stored = localStorage.getItem(STYLE_KEY + userId);
  return OFFICE_STYLES.includes(stored as OfficeStyle) ? (stored as OfficeStyle) : "isometric";
}

// The floor's size, measured whenever its element is attached: the floor may first show a notice in its place.
function useFrameSize() {
  const [element, setElement] = useState<HTMLDivElement | null>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    if (!element) return;
    const measure = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [element]);
  return { ref: setElement, element, ...size };
}

type RoomSwipe = { direction: string; startX: number; startY: number; x: number; y: number };
type Walk = { path: Point[]; startedAt: number; duration: number; seat: SeatPoint; roomId: string };

export function OfficeLiveView({ suspended = false }: { suspended?: boolean }) {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  const floor = useFloor(runtime);
  const zoneCall = useZoneCall(runtime, floor, !suspended && !runtime.editing);
  const dark = useResolvedTheme() === "dark";
  const [style, setStyleState] = useState<OfficeStyle>(() => readStyle(runtime.userId));
  const setStyle = (next: OfficeStyle) => {
    localStorage.setItem(STYLE_KEY + runtime.userId, next);
    setStyleState(next);
  };
  const frame = useFrameSize();
  const { width, height } = frame;
  const [camera, setCamera] = useState<Camera>(HOME_CAMERA);
  const [plantOpen, setPlantOpen] = useState(false);
  const [angle, setAngle] = useState(0);
  const drag = useRef<{ x: number; y: number; moved: boolean; pan: boolean } | null>(null);
  const swallowClick = useRef(false);
  const [walk, setWalk] = useState<Walk | null>(null);
  const [walker, setWalker] = useState<Point | null>(null);
  const [hoverSeat, setHoverSeat] = useState<SeatPoint | null>(null);
  const pickRef = useRef<((x: number, y: number) => string | null) | null>(null);
  const onPickerReady = useCallback(
    (pick: ((x: number, y: number) => string | null) | null) => (pickRef.current = pick),
    [],
  );
  const activeRoomId = runtime.room?.id ?? null;
  const isometric = style === "isometric";
  // The flat styles draw with the page; the 3D one says so with its first frame.
  useEffect(() => {
    if (!isometric) firstViewGate.release();
  }, [isometric]);

  const sceneItems = useMemo(
    () =>
      floor.items.filter(
        (item) =>
          !isWidgetType(item.type) &&
          (isometric || (item.type !== "plant" && !isFurnitureType(item.type)) || itemSeats(item).length > 0),
      ),
    [floor.items, isometric],
  );
  const areas = useMemo(() => roomAreas(floor.rooms, sceneItems), [floor.rooms, sceneItems]);
  // While a handle carries furniture in the flat styles, the floor draws it where the drag has it.
  const editingInPlace = runtime.editing && !isometric;
  const [editPreview, setEditPreview] = useState<OfficeItem[] | null>(null);
  const drawnItems = useMemo(() => {
    if (!editingInPlace || !editPreview) return sceneItems;
    const moved = new Map(editPreview.map((item) => [item.id, item]));
    return sceneItems.map((item) => moved.get(item.id) ?? item);
  }, [sceneItems, editPreview, editingInPlace]);
  const drawnAreas = useMemo(
    () => (drawnItems === sceneItems ? areas : roomAreas(floor.rooms, drawnItems)),
    [drawnItems, sceneItems, areas, floor.rooms],
  );
  const activeArea = areas.find((area) => area.teamId === activeRoomId) ?? null;
  const neighbours = useMemo(() => areaNeighbours(areas, activeRoomId), [areas, activeRoomId]);
  const limits = zoomLimits(style, areas.length);

  // The view: plan → page. In 3D the rooms' projected bounds frame the floor.
  const perspective = useMemo(() => perspectiveOf(roomsBounds(floor.rooms)), [floor.rooms]);
  const projected = useMemo(() => projectedBounds(floor.rooms, angle, perspective), [floor.rooms, angle, perspective]);
  const flatExtent = useMemo(() => homeExtent(width, height, activeArea), [width, height, activeArea]);
  const view3D = useMemo(() => {
    // Room around the floor for the switcher above and the controls below.
    const base = Math.min(Math.max(1, width - 80) / projected.w, Math.max(1, height - 200) / projected.h) || 1;
    const scale = base * camera.zoom;
    return {
      scale,
      offsetX: -(projected.x + projected.w / 2) * scale + camera.panX,
      offsetY: -(projected.y + projected.h / 2) * scale + 40 + camera.panY,
    };
  }, [width, height, projected, camera]);
  const toPage = useCallback(
    (x: number, y: number, z = 0): Point => {
      if (isometric) {
        const point = projectPoint(x, y, z, angle, perspective);
        return {
          x: width / 2 + view3D.offsetX + point.x * view3D.scale,
          y: height / 2 + view3D.offsetY + point.y * view3D.scale,
        };
      }
      const view = deriveView(width, height, flatExtent, camera);
      return { x: view.ox + x * view.scale, y: view.oy + y * view.scale };
    },
    [isometric, angle, perspective, width, height, view3D, flatExtent, camera],
  );

  // Transitions of the flat styles: the camera animates from the old view to the new one.
  const [transition, setTransition] = useState(1);
  useEffect(() => {
    setCamera(HOME_CAMERA);
    if (isometric || matchMedia("(prefers-reduced-motion: reduce)").matches) return;
    const started = performance.now();
    let frameId = 0;
    const step = () => {
      const progress = Math.min(1, (performance.now() - started) / 420);
      setTransition(easeOutCubic(progress));
      if (progress < 1) frameId = requestAnimationFrame(step);
    };
    setTransition(0);
    frameId = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frameId);
  }, [activeRoomId, isometric]);

  const overview = !isometric && camera.zoom < 1;
  const selectArea = (roomId: string) => {
    runtime.navigation.openRoom(roomId);
    setCamera({ zoom: Math.max(1, camera.zoom), panX: 0, panY: 0 });
  };

  const swipeAllowed = !isometric && !runtime.editing && camera.zoom === 1 && areas.length > 1;
  const swipeAllowedRef = useRef(swipeAllowed);
  swipeAllowedRef.current = swipeAllowed;
  const neighboursRef = useRef(neighbours);
  neighboursRef.current = neighbours;
  const selectAreaRef = useRef(selectArea);
  selectAreaRef.current = selectArea;
  const onSwipe = useRef<(swipe: RoomSwipe) => void>(() => {});
  onSwipe.current = (swipe) => {
    if (!swipeAllowed || !frame.element || frame.element.closest("[hidden]")) return;
    const hits = (fx: number, fy: number) =>
      frame.element!.contains(document.elementFromPoint(fx * innerWidth, fy * innerHeight));
    if (!hits(swipe.startX, swipe.startY) || !hits(swipe.x, swipe.y)) return;
    const target = neighbours[SWIPE_DIRECTIONS[swipe.direction]];
    if (target) selectArea(target.teamId);
  };
  // The arrow keys move between rooms as the swipes do, wherever no trackpad gesture reaches the page.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const direction = ARROW_KEYS[event.key];
      const target = event.target as HTMLElement | null;
      if (!direction || event.altKey || event.ctrlKey || event.metaKey || suspended) return;
      if (target?.closest("input, textarea, select, [contenteditable='true'], [role='dialog']")) return;
      if (!frame.element || frame.element.closest("[hidden]") || !swipeAllowedRef.current) return;
      const neighbour = neighboursRef.current[direction];
      if (!neighbour) return;
      event.preventDefault();
      selectAreaRef.current(neighbour.teamId);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [suspended, frame.element]);
  useEffect(() => {
    // Only the desktop application reports trackpad swipes; a browser has the arrows.
    if (!isDesktopApp()) return;
    let stop: (() => void) | null = null;
    let ended = false;
    listenDesktop<RoomSwipe>("office-room-swipe", ({ payload }) => onSwipe.current(payload))
      .then((unlisten) => (ended ? unlisten() : (stop = unlisten)))
      .catch((failure) => console.error("Listening to office-room-swipe failed", failure));
    return () => {
      ended = true;
      stop?.();
    };
  }, []);

  // Seats offered on the floor: the active room's, and in 3D every room's.
  const markerSeats = useMemo(() => {
    const rooms = isometric ? floor.rooms.map((room) => room.id) : activeRoomId ? [activeRoomId] : [];
    return rooms.flatMap((roomId) =>
      (floor.seatsByRoom.get(roomId) ?? []).map((seat, index) => ({ seat, roomId, index })),
    );
  }, [isometric, floor.rooms, floor.seatsByRoom, activeRoomId]);

  // Markers of seats others hold, worked out once per change of the seats rather than per marker and render.
  const takenMarkers = useMemo(
    () =>
      takenSeatIds(
        markerSeats.map(({ seat }) => seat),
        runtime.userId,
        floor.currentSeats,
      ),
    [markerSeats, runtime.userId, floor.currentSeats],
  );

  const myPerson = floor.people.find((person) => person.self) ?? floor.standing.find((person) => person.self) ?? null;
  // The flat styles show the user in the room they look round, while their session stays in their own.
  const visitor = useMemo(
    () => (isometric ? null : visitorIn(myPerson, floor.rooms.find((room) => room.id === activeRoomId) ?? null)),
    [isometric, myPerson, floor.rooms, activeRoomId],
  );
  // A visit during a zone call names the room the call stays in.
  const callRoomName = zoneCall ? (floor.rooms.find((room) => room.id === floor.myRoomId)?.name ?? null) : null;
  const standingFrom = visitor ?? myPerson;

  const startWalk = (seat: SeatPoint, roomId: string) => {
    if (suspended || runtime.editing) return;
    if (seat.id === floor.mySeatId) return;
    if (seatTaken(seat, runtime.userId, floor.currentSeats)) {
      toast.error(t(seat.shared ? "office.zoneFull" : "office.seatTaken"));
      return;
    }
    if (roomId !== activeRoomId && !isometric) return;
    const goal = { x: seat.x, y: seat.y };
    const start = walker ?? (standingFrom ? { x: standingFrom.x, y: standingFrom.y } : null);
    const startRoom = start
      ? (floor.rooms.find((room) => rectContainsPoint(room, start.x, start.y))?.id ?? null)
      : null;
    if (!start) {
      if (roomId !== activeRoomId) runtime.navigation.openRoom(roomId);
      void takeSeat(seat, roomId);
      return;
    }
    const path =
      isometric && startRoom !== roomId
        ? findDoorRoute(floor.rooms, floor.items, startRoom, roomId, start, goal)
        : findPath(
            start,
            goal,
            floor.items.filter((item) => item.teamId === roomId && item.type !== "rug").map(itemFootprint),
            15,
          );
    if (!path) {
      toast.error(t(isometric && startRoom !== roomId ? "office.noDoorRoute" : "office.pathBlocked"));
      return;
    }
    if (roomId !== activeRoomId) runtime.navigation.openRoom(roomId);
    const length = pathLength(path);
    setWalk({
      path,
      startedAt: performance.now(),
      duration: (length / walkSpeed(length, isometric)) * 1000,
      seat,
      roomId,
    });
  };

  const takeSeat = async (seat: SeatPoint, roomId: string) => {
    if (seatTaken(seat, runtime.userId, floor.currentSeats)) {
      toast.error(t("office.seatTakenMeanwhile"));
      return;
    }
    await floor.setMySeat(seat.id, roomId);
  };

  useEffect(() => {
    if (!walk) return;
    let frameId = 0;
    const step = () => {
      const progress = walk.duration > 0 ? Math.min(1, (performance.now() - walk.startedAt) / walk.duration) : 1;
      setWalker(pointAlong(walk.path, smoothStep(progress)));
      if (progress < 1) frameId = requestAnimationFrame(step);
      else
        void (
          activeRoomIdRef.current === walk.roomId ? takeSeatRef.current(walk.seat, walk.roomId) : Promise.resolve()
        ).finally(() => {
          setWalk(null);
          setWalker(null);
        });
    };
    frameId = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frameId);
  }, [walk]);
  const activeRoomIdRef = useRef(activeRoomId);
  activeRoomIdRef.current = activeRoomId;
  const takeSeatRef = useRef(takeSeat);
  takeSeatRef.current = takeSeat;

  const autoSeated = useRef<string | null>(null);
  // A room request from a link: its room is open; take the requested seat, then mark it handled.
  const { request, completeRequest } = runtime.navigation;
  useEffect(() => {
    if (!request || runtime.editing || !runtime.rosterReady || !runtime.presence.presenceReady) return;
    const seat = (floor.seatsByRoom.get(request.id) ?? []).find((candidate) => candidate.id === request.seatId);
    if (runtime.room?.id === request.id) {
      // A visit enters the room; a room that admits guests is asked for from the entry panel, by the user.
      if (seat) {
        autoSeated.current = request.id;
        void floor.setMySeat(seat.id, request.id);
      } else if (runtime.room.can_enter) void runtime.collaboration.enter();
    }
    setCamera(HOME_CAMERA);
    completeRequest();
  }, [request, completeRequest, runtime, floor]);

  // Arriving in a room takes a seat: the preferred one when free, else the first seat of a free item.
  useEffect(() => {
    const room = runtime.room;
    if (
      !room ||
      suspended ||
      runtime.editing ||
      overview ||
      walk ||
      !runtime.rosterReady ||
      !runtime.presence.presenceReady
    )
      return;
    if (!room.can_enter && !runtime.collaboration.sessionId) return;
    if (floor.myRoomId && floor.myRoomId !== room.id) return;
    const seats = floor.seatsByRoom.get(room.id) ?? [];
    if (floor.mySeatId && seats.some((seat) => seat.id === floor.mySeatId)) return;
    if (autoSeated.current === room.id) return;
    const preferred =
      runtime.seatPreferences.find((entry) => entry.user_id === runtime.userId && entry.room_id === room.id)?.seat_id ??
      null;
    const seat = pickAutoSeat(seats, runtime.userId, preferred, floor.currentSeats);
    autoSeated.current = room.id;
    if (seat) void floor.setMySeat(seat.id, room.id);
  }, [runtime, floor, suspended, overview, walk]);

  // The flat styles' canvas.
  const canvasRef = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = canvasRef.current;
    if (isometric || !canvas || width === 0) return;
    const ratio = Math.min(2, devicePixelRatio || 1);
    canvas.width = width * ratio;
    canvas.height = height * ratio;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.fillStyle = dark ? "#141922" : "#f7f6f3";
    context.fillRect(0, 0, width, height);
    const view = deriveView(width, height, flatExtent, camera);
    context.setTransform(ratio * view.scale, 0, 0, ratio * view.scale, ratio * view.ox, ratio * view.oy);
    for (const area of drawnAreas) {
      context.globalAlpha = area.teamId === activeRoomId ? 1 : overview ? 0.9 : 0.35 * (1 - transition) + 0.1;
      const look = floor.rooms.find((room) => room.id === area.teamId);
      context.fillStyle = dark ? "#181f29" : (look?.floorColor ?? "#f5f6f8");
      context.fillRect(area.x, area.y, area.w, area.h);
      if (overview) continue;
      if (area.teamId !== activeRoomId) continue;
      context.strokeStyle = dark ? "#354151" : "#e9edf2";
      context.lineWidth = 1 / view.scale;
      for (let x = Math.ceil(area.x / 64) * 64; x < area.x + area.w; x += 64) {
        context.beginPath();
        context.moveTo(x, area.y);
        context.lineTo(x, area.y + area.h);
        context.stroke();
      }
      for (const item of drawnItems.filter(
        (candidate) => candidate.teamId === area.teamId && candidate.type !== "plant",
      )) {
        const box = itemFootprint(item);
        const [fill, stroke] = ZONE_FILL[item.type] ?? ["#c8e0d6", "#85b2a2"];
        context.fillStyle = item.color ?? fill;
        context.strokeStyle = item.color ? "#26314e40" : stroke;
        context.beginPath();
        context.roundRect(box.x, box.y, box.w, box.h, 6);
        context.fill();
        context.stroke();
        context.fillStyle = dark ? "#1d2531" : "#ffffffed";
        for (const seat of itemSeats(item)) {
          context.beginPath();
          context.roundRect(seat.x - 22, seat.y - 22, 44, 44, 8);
          context.fill();
        }
      }
    }
    context.globalAlpha = 1;
  }, [
    isometric,
    width,
    height,
    dark,
    flatExtent,
    camera,
    drawnAreas,
    drawnItems,
    activeRoomId,
    overview,
    transition,
    floor.rooms,
  ]);

  const onWheel = (event: React.WheelEvent) => {
    if (!isometric && !(event.ctrlKey || event.metaKey)) return;
    const rect = frame.element!.getBoundingClientRect();
    const extent = isometric ? { x: projected.x, y: projected.y, w: projected.w, h: projected.h } : flatExtent;
    const next = zoomAbout(
      camera,
      Math.exp(-event.deltaY * 0.01),
      event.clientX - rect.left,
      event.clientY - rect.top,
      width,
      height,
      extent,
    );
    setCamera(clampCamera(next, limits, width, height, extent));
  };

  // 3D: a left drag turns the view, a middle or Shift drag pans; under 5 pixels it stays a click.
  const onPointerDown = (event: React.PointerEvent) => {
    if (!isometric || (event.button !== 0 && event.button !== 1)) return;
    drag.current = { x: event.clientX, y: event.clientY, moved: false, pan: event.button === 1 || event.shiftKey };
  };
  const onPointerDrag = (event: React.PointerEvent) => {
    const current = drag.current;
    if (!current || !event.buttons) return;
    const dx = event.clientX - current.x;
    const dy = event.clientY - current.y;
    if (!current.moved && Math.hypot(dx, dy) < 5) return;
    current.moved = true;
    current.x = event.clientX;
    current.y = event.clientY;
    if (current.pan) setCamera((camera) => ({ ...camera, panX: camera.panX + dx, panY: camera.panY + dy }));
    else setAngle((turned) => turned + dx * 0.006);
  };
  const onPointerUp = () => {
    swallowClick.current = !!drag.current?.moved;
    drag.current = null;
  };

  const onFloorClick = (event: React.MouseEvent) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      return;
    }
    if (event.target !== event.currentTarget && !(event.target instanceof HTMLCanvasElement)) return;
    if (!isometric || !pickRef.current) return;
    const itemId = pickRef.current(event.clientX, event.clientY);
    const item = floor.items.find((candidate) => candidate.id === itemId);
    if (!item?.teamId) return;
    const free = (floor.seatsByRoom.get(item.teamId) ?? []).find(
      (seat) => seat.itemId === item.id && !seatTaken(seat, runtime.userId, floor.currentSeats),
    );
    if (free) startWalk(free, item.teamId);
  };

  // A double click on empty floor (no item under it, no card or dialog open) asks for the grid view.
  const [gridRequests, setGridRequests] = useState(0);
  const onFloorDoubleClick = (event: React.MouseEvent) => {
    if (suspended || runtime.editing || (!isometric && transition < 1)) return;
    if (event.target !== event.currentTarget && !(event.target instanceof HTMLCanvasElement)) return;
    if (frame.element?.querySelector('[role="dialog"]')) return;
    if (itemUnder(event.clientX, event.clientY)) return;
    setGridRequests((count) => count + 1);
  };
  const itemUnder = (clientX: number, clientY: number): boolean => {
    if (isometric) return !!pickRef.current?.(clientX, clientY);
    const rect = frame.element!.getBoundingClientRect();
    const view = deriveView(width, height, flatExtent, camera);
    const x = (clientX - rect.left - view.ox) / view.scale;
    const y = (clientY - rect.top - view.oy) / view.scale;
    return floor.items.some(
      (item) =>
        item.teamId === activeRoomId && !isWidgetType(item.type) && rectContainsPoint(itemFootprint(item), x, y),
    );
  };

  const onPointerMove = (event: React.PointerEvent) => {
    if (!isometric || !pickRef.current || event.pointerType === "touch" || event.buttons) return setHoverSeat(null);
    const itemId = pickRef.current(event.clientX, event.clientY);
    const seat = markerSeats.find(
      ({ seat: candidate }) => candidate.itemId === itemId && !takenMarkers.has(candidate.id),
    );
    setHoverSeat(seat?.seat ?? null);
  };

  const people: FloorPerson[] = useMemo(() => {
    const all = [...floor.people, ...floor.standing, ...(visitor ? [visitor] : [])].filter(
      (person) => isometric || person.roomId === activeRoomId,
    );
    if (!walker) return all;
    return all.map((person) => (person.self ? { ...person, x: walker.x, y: walker.y } : person));
  }, [floor.people, floor.standing, visitor, isometric, activeRoomId, walker]);

  const avatarScale = isometric ? Math.min(1.4, Math.max(0.6, view3D.scale * 2)) : 1;
  // The people drawn, at their page points; avatars over each other are drawn once as a group.
  const drawnPeople = (overview ? [] : people).map((person) => {
    const point = toPage(person.x, person.y, isometric ? AVATAR_HEIGHT : 0);
    return { person, x: point.x, y: point.y - (isometric ? 0 : 18) };
  });
  const avatarGroups: ShownGroup[] = groupOverlappingAvatars(
    drawnPeople
      .filter(({ person }) => !(person.self && walker))
      .map(({ person, x, y }) => ({
        id: person.id,
        kind: person.kind,
        x: x - (FACE / 2) * avatarScale,
        y: y - (NAME_LINE + (RING + FACE) / 2) * avatarScale,
        width: FACE * avatarScale,
        height: FACE * avatarScale,
      })),
  ).map((group) => ({
    key: group.ids.join(","),
    x: group.x,
    y: group.y,
    members: group.ids.map((id) => people.find((person) => person.id === id)!),
  }));
  const grouped = new Set(avatarGroups.flatMap((group) => group.members.map((member) => member.id)));
  // Who is in a call of the room the user is in, and whose camera replaces their picture.
  const occupiedRoomId = runtime.collaboration.occupiedRoomId;
  const callFaces = useMemo(
    () =>
      floorCallFaces(
        runtime.collaboration.activeSnapshot?.participants ?? [],
        { userId: runtime.userId, sessionId: runtime.collaboration.sessionId },
        runtime.media,
      ),
    [
      runtime.collaboration.activeSnapshot,
      runtime.userId,
      runtime.collaboration.sessionId,
      runtime.media.active,
      runtime.media.camera,
      runtime.media.local,
      runtime.media.remote,
    ],
  );

  // What the registered layers see.
  const layerPeople = drawnPeople.map(({ person, x, y }): FloorLayerPerson => ({
    id: person.id,
    kind: person.kind,
    name: person.name,
    status: person.status,
    roomId: person.roomId,
    seatId: person.seat?.id ?? null,
    zoneId: person.seat?.itemId ?? null,
    zoneType: floor.items.find((item) => item.id === person.seat?.itemId)?.type ?? null,
    self: person.self,
    grouped: grouped.has(person.id),
    x,
    y,
  }));
  const overflowPeople = useMemo(
    (): FloorOverflowPerson[] =>
      overview || runtime.editing
        ? []
        : floor.overflow
            .filter((person) => person.roomId === activeRoomId)
            .map(({ id, kind, name, email, avatar, status }) => ({ id, kind, name, email, avatar, status })),
    [overview, runtime.editing, floor.overflow, activeRoomId],
  );

  // Rooms are lit where the user or someone else is; people moving within lit rooms change nothing here.
  const present = new Set(runtime.presence.presentUserIds);
  const litRooms = litRoomIds({
    rooms: floor.rooms,
    ownRoomId: floor.myRoomId,
    walker,
    othersRoomIds: [
      ...runtime.roster
        .filter((entry) => entry.user_id !== runtime.userId && present.has(entry.user_id))
        .map((entry) => entry.room_id),
      ...[...floor.people, ...floor.overflow].filter((person) => !person.self).map((person) => person.roomId),
    ],
  }).join(",");
  const horizonMask = useMemo(() => {
    if (!isometric) return 0;
    const [x, , y] = cameraPose(angle, perspective).position;
    return horizonMaskHeight(floor.rooms, { x, y }, (px, py) => toPage(px, py, 0).y, height);
  }, [isometric, angle, perspective, floor.rooms, toPage, height]);
  const sceneRooms = useMemo(() => {
    const lit = new Set(litRooms.split(","));
    return floor.rooms.map((room) => ({ ...room, lit: lit.has(room.id) }));
  }, [floor.rooms, litRooms]);

  if (floor.gate.loading) return <FloorNotice text={t("office.loadingFurniture")} />;
  if (floor.gate.error) return <FloorNotice text={floor.gate.error} retry={() => void runtime.reload()} />;
  if (floor.gate.missing.length > 0)
    return (
      <FloorNotice
        text={`${t("office.furnitureMissingFor")}${floor.gate.missing.join(", ")}.`}
        retry={() => void runtime.reload()}
      />
    );

  if (runtime.editing && isometric)
    return (
      <div
        className="office-floor relative h-full w-full overflow-hidden"
        data-testid="office-floor"
        data-editing="true"
      >
        <FloorEditor runtime={runtime} floor={floor} />
      </div>
    );

  // The plant stands beside the user on their own desk, meeting table or café seat.
  const ownSeatItem = myPerson?.seat ? floor.items.find((item) => item.id === myPerson.seat!.itemId) : undefined;
  const ownDesk =
    myPerson && !walker && ownSeatItem && ["desk", "meeting", "cafe"].includes(ownSeatItem.type)
      ? toPage(myPerson.x + 26, myPerson.y, isometric ? AVATAR_HEIGHT : 0)
      : null;

  const presentCount = (roomId: string) =>
    floor.people.filter((person) => person.kind === "human" && person.roomId === roomId).length +
    floor.standing.filter((person) => person.roomId === roomId).length +
    floor.overflow.filter((person) => person.kind === "human" && person.roomId === roomId).length;
  const agentCount = (roomId: string) =>
    floor.people.filter((person) => person.kind === "agent" && person.roomId === roomId).length;

  return (
    <div
      ref={frame.ref}
      className="office-floor relative h-full w-full overflow-hidden select-none"
      data-testid="office-floor"
      data-office-style={style}
      data-active-room={activeRoomId ?? ""}
      data-zone-call={zoneCall?.zoneKey ?? ""}
      data-active-floor-color={floor.rooms.find((room) => room.id === activeRoomId)?.floorColor ?? ""}
      aria-label={t("office.liveOffice")}
      onWheel={onWheel}
      onClick={onFloorClick}
      onDoubleClick={onFloorDoubleClick}
      onPointerMove={(event) => {
        onPointerDrag(event);
        onPointerMove(event);
      }}
      onPointerDown={onPointerDown}
      onPointerUp={onPointerUp}
    >
      {isometric ? (
        <Scene3D
          spaceId={runtime.navigation.space?.id ?? ""}
          rooms={sceneRooms}
          items={sceneItems}
          angle={angle}
          perspective={perspective}
          width={width}
          height={height}
          scale={view3D.scale}
          offsetX={view3D.offsetX}
          offsetY={view3D.offsetY}
          dark={dark}
          paused={suspended || runtime.editing}
          highlight={hoverSeat}
          onPickerReady={onPickerReady}
        />
      ) : (
        <canvas ref={canvasRef} className="absolute inset-0 h-full w-full" data-testid="office-floor-canvas" />
      )}
      {isometric && horizonMask > 0 ? (
        <div
          aria-hidden="true"
          className="pointer-events-none absolute inset-x-0 top-0"
          data-testid="office-horizon-mask"
          style={{ height: horizonMask, background: HORIZON_MASK_GRADIENT }}
        />
      ) : null}

      {!overview && !runtime.editing
        ? markerSeats.map(({ seat, roomId, index }) => {
            const point = toPage(seat.x, seat.y, isometric ? AVATAR_HEIGHT : 0);
            const taken = takenMarkers.has(seat.id);
            return (
              <button
                key={seat.id}
                type="button"
                className={`office-seat-marker absolute h-10 w-10 -translate-x-1/2 -translate-y-1/2 rounded-full ${taken ? "" : "hover:bg-amber-300/50 focus:bg-amber-300/50"}`}
                style={{ left: point.x, top: point.y }}
                data-seat-id={seat.id}
                data-room-id={roomId}
                aria-label={t("office.moveToSeat", { seat: index + 1 })}
                onClick={(event) => {
                  event.stopPropagation();
                  startWalk(seat, roomId);
                }}
              />
            );
          })
        : null}

      {!overview
        ? sceneItems
            .filter((item) => isZoneType(item.type) && (isometric || item.teamId === activeRoomId))
            .map((item) => {
              const box = itemFootprint(item);
              const point = isometric
                ? toPage(box.x + box.w / 2, box.y + box.h / 2, ZONE_LABEL_HEIGHT)
                : toPage(box.x + box.w / 2, box.y);
              return (
                <span
                  key={item.id}
                  className="office-zone-label pointer-events-none absolute flex -translate-x-1/2 -translate-y-full items-center gap-1 whitespace-nowrap rounded-full bg-white/90 px-2 py-0.5 text-[11px] font-medium text-slate-700 shadow-sm"
                  style={{ left: point.x, top: point.y - 4 }}
                  data-testid="office-zone-label"
                  data-item-id={item.id}
                >
                  {item.label ?? t(itemTypeLabelKey(item.type))}
                  {item.autoCall === false ? (
                    <span
                      role="img"
                      className="rounded-full bg-rose-600 px-1 text-[10px] text-white"
                      aria-label={t("users.officeAutoCallOff")}
                      title={t("users.officeAutoCallOff")}
                    >
                      ☎
                    </span>
                  ) : null}
                </span>
              );
            })
        : null}

      {drawnPeople.map(({ person, x, y }) => (
        <FloorAvatar
          key={person.id}
          person={person}
          x={x}
          y={y}
          scale={avatarScale}
          walking={person.self && !!walker}
          grouped={grouped.has(person.id)}
          call={person.roomId === occupiedRoomId ? callFaces.get(person.id) : undefined}
          card={standingCard(person, floor.myRoomId, callRoomName)}
        />
      ))}
      {!overview ? <AvatarGroups groups={avatarGroups} container={{ width, height }} /> : null}

      {!overview && ownDesk ? (
        <DeskPlantButton
          userId={runtime.userId}
          onOpen={() => setPlantOpen(true)}
          style={{ left: ownDesk.x, top: ownDesk.y }}
        />
      ) : null}
      {plantOpen ? (
        <DeskPlantGame
          userId={runtime.userId}
          accountId={runtime.data.account_id}
          onClose={() => setPlantOpen(false)}
        />
      ) : null}

      {overview
        ? drawnAreas.map((area) => {
            const topLeft = toPage(area.x, area.y);
            const bottomRight = toPage(area.x + area.w, area.y + area.h);
            const count = presentCount(area.teamId);
            return (
              <button
                key={area.teamId}
                type="button"
                className="absolute rounded-2xl bg-[#607d8b] p-3 text-left text-white shadow"
                style={{
                  left: topLeft.x,
                  top: topLeft.y,
                  width: bottomRight.x - topLeft.x,
                  height: bottomRight.y - topLeft.y,
                }}
                data-testid="office-team-card"
                onClick={() => selectArea(area.teamId)}
              >
                <span className="block text-lg font-bold">{initialsOfName(area.name)}</span>
                <span className="block font-semibold">{area.name}</span>
                <span className="block text-sm">
                  {count === 1 ? t("office.presentOne") : t("office.presentCount", { count })}
                </span>
                <span className="block text-sm">
                  {agentCount(area.teamId) === 1
                    ? t("users.officeAgentOne")
                    : t("users.officeAgentCount", { count: agentCount(area.teamId) })}
                </span>
              </button>
            );
          })
        : null}

      {editingInPlace ? (
        <InPlaceEditor
          runtime={runtime}
          floor={floor}
          items={sceneItems}
          overviewAreas={overview ? areas : []}
          view={deriveView(width, height, flatExtent, camera)}
          onPreview={setEditPreview}
        />
      ) : null}

      {!isometric && !overview && !runtime.editing
        ? (Object.entries(neighbours) as Array<[Direction, { teamId: string; name: string }]>).map(
            ([direction, area]) => (
              <button
                key={direction}
                type="button"
                className={`office-room-nav absolute flex h-10 w-10 items-center justify-center rounded-full bg-white text-slate-700 shadow ${NAV_PLACE[direction]}`}
                aria-label={t(NAV_LABEL[direction], { name: area.name })}
                title={area.name}
                onClick={() => selectArea(area.teamId)}
              >
                {NAV_ARROW[direction]}
              </button>
            ),
          )
        : null}
      {!isometric && activeArea && !overview ? (
        <div className="absolute bottom-4 left-4 rounded bg-white/85 px-2 py-1 text-sm font-medium text-slate-800">
          {activeArea.name}
        </div>
      ) : null}

      {!isometric && !runtime.editing ? (
        <Radar
          areas={areas}
          activeId={activeRoomId}
          myRoomId={floor.myRoomId}
          presentCount={presentCount}
          onSelect={selectArea}
        />
      ) : null}

      <div
        className="absolute right-4 top-20 flex gap-1 rounded-lg bg-white/90 p-1 shadow"
        role="group"
        aria-label={t("office.styleLabel")}
      >
        {OFFICE_STYLES.map((option) => (
          <button
            key={option}
            type="button"
            aria-pressed={style === option}
            className={`rounded px-2 py-1 text-xs ${style === option ? "bg-slate-800 text-white" : "text-slate-700"}`}
            onClick={() => setStyle(option)}
          >
            {t(`office.style_${option}`)}
          </button>
        ))}
        {style === "2d" ? (
          <>
            <button
              type="button"
              className="px-2 text-xs"
              aria-label={t("office.zoomOut")}
              onClick={() =>
                setCamera(clampCamera({ ...camera, zoom: camera.zoom / 1.25 }, limits, width, height, flatExtent))
              }
            >
              −
            </button>
            <button type="button" className="px-2 text-xs" onClick={() => setCamera(HOME_CAMERA)}>
              {Math.round(camera.zoom * 100)}%
            </button>
            <button
              type="button"
              className="px-2 text-xs"
              aria-label={t("office.zoomIn")}
              onClick={() =>
                setCamera(clampCamera({ ...camera, zoom: camera.zoom * 1.25 }, limits, width, height, flatExtent))
              }
            >
              +
            </button>
          </>
        ) : null}
      </div>
      <FloorLayers
        runtime={runtime}
        people={layerPeople}
        overflow={overflowPeople}
        avatarScale={avatarScale}
        suspended={suspended}
        gridRequests={gridRequests}
      />
    </div>
  );
}

// Zone labels in the 3D style float at this height above the zone's centre.
const ZONE_LABEL_HEIGHT = 110;
// The avatar's face and the name line below it, in page pixels before scaling.
const FACE = 36;
const NAME_LINE = 16;
const RING = 44;

type FloorAvatarProps = {
  person: FloorPerson;
  x: number;
  y: number;
  scale: number;
  walking: boolean;
  grouped: boolean;
  /** Set while the person is in a call of the user's room. */
  call?: CallFace;
  /** What a person drawn standing is told (the user: how to sit down). */
  card: StandingCard | null;
};

/**
 * One person or agent on the floor: a round face (an agent a rounded tile; a
 * live camera while in the room's call with it on), status, work ring, the
 * in-call badge and the name.
 */
const FloorAvatar = memo(function FloorAvatar({ person, x, y, scale, walking, grouped, call, card }: FloorAvatarProps) {
  const t = useTranslate();
  const agent = person.kind === "agent";
  const status = isPersonStatus(person.status) ? person.status : "offline";
  const progress = person.working ? Math.max(0, Math.min(100, person.working.progress)) : null;
  const ringLength = Math.PI * (RING - 4);
  return (
    <div
      className="office-avatar pointer-events-none absolute flex flex-col items-center"
      style={{
        left: x,
        top: y,
        transform: `translate(-50%, -100%) scale(${scale})`,
        transformOrigin: "50% 100%",
        visibility: grouped ? "hidden" : undefined,
      }}
      aria-hidden={grouped || undefined}
      data-testid="office-avatar"
      data-person-id={person.id}
      data-person-kind={person.kind}
      data-seat-id={person.seat?.id ?? ""}
      data-room-id={person.roomId}
      data-walking={walking ? "true" : "false"}
      data-working={person.working ? "true" : "false"}
      data-grouped={grouped ? "true" : "false"}
      data-in-call={call ? "true" : "false"}
    >
      <span className="relative flex items-center justify-center" style={{ width: RING, height: RING }}>
        {progress !== null ? (
          <svg
            className="absolute inset-0 -rotate-90"
            viewBox={`0 0 ${RING} ${RING}`}
            role="img"
            aria-label={t("users.officeWorkingRing", { task: person.working!.task_name, progress })}
          >
            <circle cx={RING / 2} cy={RING / 2} r={RING / 2 - 2} fill="none" stroke="#ffffffb0" strokeWidth={3} />
            <circle
              cx={RING / 2}
              cy={RING / 2}
              r={RING / 2 - 2}
              fill="none"
              stroke="#10b981"
              strokeWidth={3}
              strokeLinecap="round"
              strokeDasharray={`${(ringLength * Math.max(progress, 4)) / 100} ${ringLength}`}
            />
          </svg>
        ) : null}
        {call?.video ? (
          <NativeVideoPreview
            track={call.video}
            label={person.name}
            className={`size-9 rounded-full border-2 border-white object-cover shadow ${person.self ? "-scale-x-100" : ""}`}
          />
        ) : agent ? (
          <AgentAvatarImage
            avatar={person.avatar}
            name={person.name}
            className="size-9 rounded-lg border-2 border-white text-lg shadow"
          />
        ) : (
          <UserAvatarImage
            avatar={person.avatar}
            name={person.name}
            className="size-9 border-2 border-white bg-slate-600 text-xs font-semibold text-white shadow"
          />
        )}
        {!agent ? (
          <span
            className={`absolute bottom-0.5 right-0.5 h-3 w-3 rounded-full border-2 border-white ${STATUS_DOT[status]}`}
            aria-hidden
          />
        ) : null}
      </span>
      {call ? (
        <span
          className="rounded-full bg-emerald-600 px-1.5 text-[10px] font-medium text-white"
          data-testid="office-in-call"
        >
          {t("users.videoCallInCall")}
        </span>
      ) : null}
      {!agent && !walking ? (
        <span className="rounded bg-white/85 px-1 text-[11px] text-slate-800">{person.name}</span>
      ) : null}
      {card ? (
        <span className="text-[10px] text-slate-600" data-testid="office-standing">
          {t(card.label.key, card.label.values)}
        </span>
      ) : null}
      {card?.hint && !walking ? (
        <span
          className="max-w-40 rounded bg-white/85 px-1 text-center text-[10px] text-slate-700"
          data-testid="office-visit-move"
        >
          {t(card.hint.key, card.hint.values)}
        </span>
      ) : null}
    </div>
  );
});

const NAV_PLACE: Record<Direction, string> = {
  left: "left-4 top-1/2 -translate-y-1/2",
  right: "right-4 top-1/2 -translate-y-1/2",
  up: "left-1/2 top-20 -translate-x-1/2",
  down: "bottom-4 left-1/2 -translate-x-1/2",
};
const NAV_LABEL: Record<Direction, string> = {
  left: "office.roomLeft",
  right: "office.roomRight",
  up: "office.roomUp",
  down: "office.roomDown",
};
const NAV_ARROW: Record<Direction, string> = { left: "←", right: "→", up: "↑", down: "↓" };

function FloorNotice({ text, retry }: { text: string; retry?: () => void }) {
  const t = useTranslate();
  useEffect(() => firstViewGate.release(), []);
  return (
    <div
      className="flex h-full w-full flex-col items-center justify-center gap-3 text-slate-600"
      data-testid="office-floor-notice"
    >
      <p>{text}</p>
      {retry ? (
        <button type="button" className="rounded bg-slate-800 px-3 py-1 text-white" onClick={retry}>
          {t("office.retry")}
        </button>
      ) : null}
    </div>
  );
}

type RadarProps = {
  areas: ReturnType<typeof roomAreas>;
  activeId: string | null;
  myRoomId: string | null;
  presentCount: (roomId: string) => number;
  onSelect: (roomId: string) => void;
};

function Radar({ areas, activeId, myRoomId, presentCount, onSelect }: RadarProps) {
  const t = useTranslate();
  if (areas.length === 0) return null;
  const bounds = roomsBounds(areas);
  const scale = Math.min(160 / bounds.w, 88 / bounds.h);
  return (
    <div
      className="absolute bottom-4 right-4 h-[104px] w-[176px] rounded-lg bg-white/85 p-2 shadow"
      aria-label={t("office.radar")}
      role="navigation"
    >
      <div className="relative h-full w-full">
        {areas.map((area) => {
          const count = presentCount(area.teamId);
          const suffix =
            area.teamId === myRoomId ? t("office.you") : count > 0 ? t("office.presentCount", { count }) : "";
          return (
            <button
              key={area.teamId}
              type="button"
              className="absolute rounded-sm opacity-20 hover:opacity-60"
              style={{
                left: (area.x - bounds.x) * scale,
                top: (area.y - bounds.y) * scale,
                width: Math.max(16, area.w * scale),
                height: Math.max(14, area.h * scale),
                background: area.teamId === activeId ? "#607d8b" : "#94a3b8",
                opacity: area.teamId === activeId ? 0.6 : undefined,
              }}
              aria-label={`${t("office.radar")}: ${t("office.zoomTeam", { name: area.name })}${suffix ? ` · ${suffix}` : ""}`}
              onClick={() => onSelect(area.teamId)}
            />
          );
        })}
      </div>
    </div>
  );
}
