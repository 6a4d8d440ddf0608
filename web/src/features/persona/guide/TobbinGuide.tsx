// Runs the persona's guide in the window that holds the controls: one step at
// a time, a bubble that waits until the step's control is on screen, marks
// it, and moves on when the user says so.
import "./guide.css";
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { shellGlobal } from "@/platform/shell/pageApi";
import { useDesktopEvent } from "@/platform/shell/useDesktopEvent";
import { restoreMainWindow } from "../chat/openInMain";
import { findGuideTarget, markGuided, watchGuideTargets } from "./findTarget";
import {
  GUIDES,
  TOBBIN_GUIDE_EVENT,
  guideStartPath,
  guideStepView,
  guideToastId,
  parseGuideRequest,
  type GuideRequest,
} from "./guides";

type Running = { request: GuideRequest; number: number; step: number; seen: boolean };

const toastIdOf = (running: Running) => guideToastId(running.request.accountId, running.number, running.step);

function useGuide(accountId: string) {
  const navigate = useNavigate();
  const [running, setRunning] = useState<Running | null>(null);
  const requests = useRef(0);
  // The bubble of the step on screen; a bubble dismissed after it was replaced closes nothing.
  const live = useRef<string | null>(null);

  const start = useCallback(
    (value: unknown) => {
      const request = parseGuideRequest(value, accountId);
      if (!request) return;
      const next = { request, number: ++requests.current, step: 0, seen: false };
      if (live.current) toast.dismiss(live.current);
      live.current = toastIdOf(next);
      setRunning(next);
      const path = guideStartPath(request);
      if (path) void navigate(path);
      if (path && isDesktopApp())
        void restoreMainWindow().catch((failure) => console.error("Guida di Tobbin:", failure));
    },
    [accountId, navigate],
  );

  const close = useCallback(() => {
    const shown = live.current;
    live.current = null;
    setRunning(null);
    markGuided(document, null);
    if (shown) toast.dismiss(shown);
  }, []);

  const advance = useCallback((from: Running) => {
    const next = { ...from, step: from.step + 1, seen: false };
    const previous = live.current;
    live.current = toastIdOf(next);
    setRunning(next);
    if (previous) toast.dismiss(previous);
  }, []);

  // New account: whatever guide ran belongs to the old one.
  useEffect(() => close, [accountId, close]);

  return { running, setRunning, start, close, advance, live };
}

function Guide({ accountId }: { accountId: string }) {
  const t = useTranslate();
  const { running, setRunning, start, close, advance, live } = useGuide(accountId);
  const target = running ? GUIDES[running.request.kind].steps[running.step].target : null;
  const number = running?.number;
  const step = running?.step;

  useEffect(() => {
    const onRequest = (event: Event) => start((event as CustomEvent<unknown>).detail);
    window.addEventListener(TOBBIN_GUIDE_EVENT, onRequest);
    return () => window.removeEventListener(TOBBIN_GUIDE_EVENT, onRequest);
  }, [start]);

  useEffect(() => {
    if (!target) return;
    // A look that comes after the guide moved on belongs to the step it was made for, not to the next one.
    const ofThisStep = (current: Running | null): current is Running =>
      current !== null && current.number === number && current.step === step;
    return watchGuideTargets(() => {
      const element = findGuideTarget(document, target);
      markGuided(document, element);
      if (element)
        setRunning((current) => (ofThisStep(current) && !current.seen ? { ...current, seen: true } : current));
    });
  }, [target, number, step, setRunning]);

  useEffect(() => {
    if (!running) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [running, close]);

  useEffect(() => {
    if (!running) return;
    const guide = GUIDES[running.request.kind];
    const id = toastIdOf(running);
    const view = guideStepView(guide, running.step, running.seen, t);
    const action =
      view.action === "done"
        ? { label: t("tobbin.guideDone"), onClick: close }
        : view.action === "next"
          ? { label: t("tobbin.guideNext"), onClick: () => advance(running) }
          : undefined;
    toast("Tobbin", {
      id,
      testId: "tobbin-guide-toast",
      description: view.text,
      duration: Infinity,
      action,
      cancel: { label: t("tobbin.guideStop"), onClick: close },
      onDismiss: () => {
        if (live.current === id) close();
      },
    });
  }, [running, t, close, advance, live]);

  return shellGlobal()?.label === "main" ? <GuideFromPersona onRequest={start} /> : null;
}

/** The persona window's guide requests, as desktop events to the main window. */
function GuideFromPersona({ onRequest }: { onRequest(value: unknown): void }) {
  useDesktopEvent<unknown>(TOBBIN_GUIDE_EVENT, (event) => onRequest(event.payload));
  return null;
}

/** The guide of the signed-in member's account, in the main window and in a browser. */
export function TobbinGuide() {
  const { currentAccount } = useAuth();
  return currentAccount ? <Guide accountId={currentAccount.id} /> : null;
}
