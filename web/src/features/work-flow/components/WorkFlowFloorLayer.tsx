// Cards flying across the floor as work moves between people, agents and the
// persona: each from its source's avatar to its target's, with a fading
// trail, then fading at the target.
import { useEffect, useRef, useState } from "react";
import { Bell, CheckCheck, ClipboardList, MessageSquare, ShieldCheck } from "lucide-react";
import type { FloorLayerPerson, FloorLayerProps } from "@/features/office";
import { useTranslate } from "@/platform/i18n/locale";
import type { FlowEnd, FlowKind } from "../model/flowEdges";
import type { Flight } from "../model/flowQueue";
import { FLIGHT_TIMES, flightFrame, type FlightFrame, type Point } from "../model/flightPath";
import { useWorkFlow } from "../model/useWorkFlow";

const ICONS: Record<FlowKind, typeof Bell> = {
  task: ClipboardList,
  message: MessageSquare,
  request: Bell,
  approval: ShieldCheck,
  complete: CheckCheck,
};

const AVATAR_HEIGHT = 74;

type Track = { startedAt: number; trail: Point[] };
type Shown = { flight: Flight; done: true } | { flight: Flight; done: false; state: FlightFrame; trail: Point[] };

const reducedMotion = () => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;

/** Where an end stands in the layer now, or null when it is not on screen. */
function endPoint(end: FlowEnd, people: readonly FloorLayerPerson[], scale: number, frame: HTMLElement | null) {
  if (end.kind === "person") {
    const person = people.find((candidate) => candidate.id === end.id && !candidate.grouped);
    return person ? { x: person.x, y: person.y - (AVATAR_HEIGHT * scale) / 2 } : null;
  }
  if (end.kind !== "tobbin" || !frame) return null;
  const mascot = document.querySelector("[data-mascot-notification-anchor]");
  if (!mascot) return null;
  const box = mascot.getBoundingClientRect();
  const origin = frame.getBoundingClientRect();
  return { x: box.left + box.width / 2 - origin.left, y: box.top + box.height / 2 - origin.top };
}

export function WorkFlowFloorLayer({ runtime, people, avatarScale }: FloorLayerProps) {
  const t = useTranslate();
  const { flights, landed } = useWorkFlow(runtime.data.account_id, runtime.userId);
  const frame = useRef<HTMLDivElement>(null);
  const tracks = useRef(new Map<number, Track>());
  const [now, setNow] = useState(() => performance.now());

  useEffect(() => {
    if (!flights.length) return;
    let request = requestAnimationFrame(function step(at) {
      setNow(at);
      request = requestAnimationFrame(step);
    });
    return () => cancelAnimationFrame(request);
  }, [flights.length]);

  const nameOf = (end: FlowEnd) =>
    end.kind === "tobbin"
      ? t("workFlow.tobbin")
      : end.kind === "project"
        ? t("workFlow.project")
        : (people.find((person) => person.id === end.id)?.name ??
          runtime.data.people.find((person) => person.id === end.id)?.name ??
          "");

  const shown = flights.map((flight): Shown => {
    const track = tracks.current.get(flight.id) ?? { startedAt: now, trail: [] };
    tracks.current.set(flight.id, track);
    const from = endPoint(flight.source, people, avatarScale, frame.current);
    const to = endPoint(flight.target, people, avatarScale, frame.current);
    const state = flightFrame(from, to, Math.max(0, now - track.startedAt), reducedMotion());
    if (state.done) return { flight, done: true };
    if (from && to && now - track.startedAt < FLIGHT_TIMES.travelMs) {
      track.trail = [...track.trail, state.point].slice(-FLIGHT_TIMES.trailPoints);
    }
    return { flight, done: false, state, trail: track.trail };
  });

  useEffect(() => {
    const live = new Set(flights.map((flight) => flight.id));
    for (const id of tracks.current.keys()) if (!live.has(id)) tracks.current.delete(id);
    for (const entry of shown) if (entry.done) landed(entry.flight.id);
  });

  return (
    <div ref={frame} className="pointer-events-none absolute inset-0 z-20 overflow-hidden" aria-hidden>
      {shown.map((entry) => {
        if (entry.done) return null;
        const { flight, state, trail } = entry;
        const Icon = ICONS[flight.kind];
        const name = nameOf(flight.target);
        return (
          <div
            key={flight.id}
            data-testid="work-flow-flight"
            data-kind={flight.kind}
            data-count={flight.count}
            data-source={`${flight.source.kind}:${flight.source.id}`}
            data-target={`${flight.target.kind}:${flight.target.id}`}
          >
            {trail.length > 1 ? (
              <svg className="absolute inset-0 h-full w-full" style={{ opacity: 0.45 * state.opacity }}>
                <polyline
                  points={trail.map((point) => `${point.x},${point.y}`).join(" ")}
                  fill="none"
                  stroke="#6366f1"
                  strokeWidth={3}
                  strokeLinecap="round"
                />
              </svg>
            ) : null}
            <div
              className="absolute flex items-center gap-1 whitespace-nowrap rounded-lg bg-white px-2 py-1 text-xs font-medium text-slate-800 shadow-md"
              style={{
                left: state.point.x,
                top: state.point.y,
                opacity: state.opacity,
                transform: "translate(-50%, -50%)",
              }}
              title={t("workFlow.card", { kind: t(`workFlow.kind.${flight.kind}`), name })}
            >
              <Icon className="h-3.5 w-3.5 text-indigo-600" aria-hidden />
              {flight.count > 1 ? <span className="font-semibold">{flight.count}</span> : null}
              <span className="max-w-32 truncate">{name}</span>
            </div>
          </div>
        );
      })}
    </div>
  );
}
