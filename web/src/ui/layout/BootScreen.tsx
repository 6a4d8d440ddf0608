import "./bootScreen.css";
import {
  CalendarDays,
  CheckSquare,
  Flag,
  FolderKanban,
  Lightbulb,
  MessagesSquare,
  Sparkles,
  Users,
  type LucideIcon,
} from "lucide-react";
import { createContext, useContext, useEffect, useId, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslate } from "@/platform/i18n/locale";
import { Logo } from "@/ui/Logo";

const MINIMUM_SPLASH_MS = 1_000;
const DESCRIPTION_STEP_MS = 4_000;
const WAIT_TEXTS = ["common.bootWaitPrepare", "common.bootWaitTobbin", "common.bootWaitLonger"];

type BootScreenContextValue = { managed: boolean; hold(token: string): void; release(token: string): void };

const BootScreenContext = createContext<BootScreenContextValue>({
  managed: false,
  hold: () => undefined,
  release: () => undefined,
});

/** The start-up splash: shown for at least a second and while anything holds it, then never again. */
export function BootScreenProvider({ children }: { children: ReactNode }) {
  const [holds, setHolds] = useState<ReadonlySet<string>>(() => new Set());
  const [minimumElapsed, setMinimumElapsed] = useState(false);
  const [finished, setFinished] = useState(false);

  useEffect(() => {
    const timer = setTimeout(() => setMinimumElapsed(true), MINIMUM_SPLASH_MS);
    return () => clearTimeout(timer);
  }, []);
  const visible = !finished && (!minimumElapsed || holds.size > 0);
  useEffect(() => {
    if (!finished && minimumElapsed && holds.size === 0) setFinished(true);
  }, [finished, minimumElapsed, holds]);

  const value = useMemo<BootScreenContextValue>(
    () => ({
      managed: !finished,
      hold: (token) => setHolds((current) => new Set(current).add(token)),
      release: (token) =>
        setHolds((current) => {
          if (!current.has(token)) return current;
          const next = new Set(current);
          next.delete(token);
          return next;
        }),
    }),
    [finished],
  );
  return (
    <BootScreenContext.Provider value={value}>
      {children}
      {visible ? <BootScreen testId="app-boot-splash" /> : null}
    </BootScreenContext.Provider>
  );
}

/** Keeps the splash up while `condition` holds. */
export function useHoldBootScreen(condition: boolean): void {
  const { hold, release } = useContext(BootScreenContext);
  const token = useId();
  useLayoutEffect(() => {
    if (!condition) return;
    hold(token);
    return () => release(token);
  }, [condition, hold, release, token]);
}

/** What a guard or a lazily loaded page shows while it waits. */
export function PageLoadingFallback({ label }: { label?: string }) {
  const { managed } = useContext(BootScreenContext);
  useHoldBootScreen(true);
  // During start-up the splash already covers the page: no second loader.
  return managed ? null : <BootScreen label={label} />;
}

function useRotatingDescription(first: string): string {
  const t = useTranslate();
  const [step, setStep] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setStep((current) => (current + 1) % (WAIT_TEXTS.length + 1)), DESCRIPTION_STEP_MS);
    return () => clearInterval(timer);
  }, []);
  return step === 0 ? first : t(WAIT_TEXTS[step - 1]);
}

export function BootScreen({ label, testId }: { label?: string; testId?: string }) {
  const t = useTranslate();
  const description = useRotatingDescription(label ?? t("common.loadingInProgress"));
  return (
    <OpeningLoader
      cards={BOOT_CARDS.map(({ icon, text }) => ({ icon, text: t(text) }))}
      symbol={<Mascot />}
      eyebrow="PLINTHWICK OFFICE"
      title={t("common.bootTitle")}
      description={description}
      label={t("common.loadingInProgress")}
      fullPage
      testId={testId}
    />
  );
}

const BOOT_CARDS: Array<{ icon: LucideIcon; text: string }> = [
  { icon: FolderKanban, text: "common.bootCardProjects" },
  { icon: Lightbulb, text: "nav.ideas" },
  { icon: CalendarDays, text: "common.bootCardCalendar" },
  { icon: Users, text: "common.bootCardTeam" },
  { icon: CheckSquare, text: "common.bootCardTasks" },
  { icon: MessagesSquare, text: "common.bootCardConversations" },
  { icon: Flag, text: "common.bootCardGoals" },
  { icon: Sparkles, text: "common.bootCardNextStep" },
];

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

/** The persona figure: waves for a moment, then idles facing right. */
function Mascot() {
  const [waving, setWaving] = useState(() => !prefersReducedMotion());
  useEffect(() => {
    if (!waving) return;
    const timer = setTimeout(() => setWaving(false), 1_800);
    return () => clearTimeout(timer);
  }, [waving]);
  return (
    <span className="opening-loader-mascot" data-mascot-state={waving ? "wave" : "idle"} data-facing="right">
      <Logo className="size-14" />
    </span>
  );
}

export type OpeningLoaderCard = { icon: LucideIcon; text: string; note?: string };

export type OpeningLoaderProps = {
  cards: OpeningLoaderCard[];
  symbol: ReactNode;
  eyebrow: string;
  title: string;
  description: string;
  label: string;
  fullPage?: boolean;
  testId?: string;
};

export function OpeningLoader({
  cards,
  symbol,
  eyebrow,
  title,
  description,
  label,
  fullPage,
  testId,
}: OpeningLoaderProps) {
  return createPortal(
    <div className="opening-loader" data-full-page={fullPage ? "" : undefined} aria-busy="true" data-testid={testId}>
      <ul className="opening-loader-cards" aria-hidden>
        {cards.map(({ icon: Icon, text, note }, index) => (
          <li key={text} className="opening-loader-card" style={{ animationDelay: `${0.22 * index}s` }}>
            <Icon aria-hidden />
            <span>{text}</span>
            {note ? <small>{note}</small> : null}
          </li>
        ))}
      </ul>
      <div role="status" className="opening-loader-copy">
        {symbol}
        <p className="opening-loader-eyebrow">{eyebrow}</p>
        <h2 className="opening-loader-title">{title}</h2>
        <p className="opening-loader-description">{description}</p>
        <span className="opening-loader-dots" aria-hidden>
          <i />
          <i />
          <i />
        </span>
        <progress className="sr-only" aria-label={label} />
      </div>
    </div>,
    document.body,
  );
}
