import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { BookOpen, MessageCircleQuestion } from "lucide-react";
import { PrototypeFrame } from "@/features/prototypes";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  bridgeMessage,
  documentOutline,
  injectDocBridge,
  readDocRationales,
  sectionMarkdown,
  splitMarkdownBlocks,
  WIZARD_SOURCE,
  wizardSteps,
} from "./docWizard";
import type { ChatContext } from "./PrototypeChat";

const REFS_WAIT_MS = 1500;
const WIDE_ENOUGH_PX = 640;

/**
 * The prototype as a guided tour of the analysis document: each step
 * highlights in the frame what realises its section, with the agent's rationale.
 */
export function PrototypeDocWizard({
  html,
  title,
  documentSource,
  chat,
}: {
  html: string;
  title: string;
  documentSource: string;
  chat: ((context: ChatContext | null, onClearContext: () => void) => ReactNode) | null;
}) {
  const { t } = useLocale();
  const frame = useRef<HTMLIFrameElement>(null);
  const blocks = useMemo(() => splitMarkdownBlocks(documentSource), [documentSource]);
  const outline = useMemo(() => documentOutline(blocks), [blocks]);
  const rationales = useMemo(() => readDocRationales(html), [html]);
  const bridged = useMemo(() => injectDocBridge(html), [html]);
  const [refs, setRefs] = useState<string[] | null>(null);
  const [running, setRunning] = useState(false);
  const [step, setStep] = useState(0);
  const [found, setFound] = useState<Record<string, boolean>>({});
  const [showDoc, setShowDoc] = useState(false);
  const [chatOpen, setChatOpen] = useState(() => !!chat && window.innerWidth >= WIDE_ENOUGH_PX);
  const [context, setContext] = useState<ChatContext | null>(null);
  const steps = useMemo(() => wizardSteps(outline, refs ?? []), [outline, refs]);
  const current = running ? (steps[step] ?? null) : null;

  const post = useCallback(
    (message: object) => frame.current?.contentWindow?.postMessage({ source: WIZARD_SOURCE, ...message }, "*"),
    [],
  );

  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      if (event.source !== frame.current?.contentWindow) return;
      const message = bridgeMessage(event.data);
      if (message?.type === "refs") setRefs(message.refs);
      else if (message?.type === "focused") setFound((known) => ({ ...known, [message.ref]: message.found }));
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, []);

  // The section shown, told to the frame again whenever it (re)loads: a
  // focus posted before its script listens is lost.
  const shownRef = useRef<string | null>(null);
  const onLoaded = () => {
    setRefs(null);
    post({ type: "ping" });
    if (shownRef.current) post({ type: "focus", ref: shownRef.current });
    window.setTimeout(() => setRefs((known) => known ?? []), REFS_WAIT_MS);
  };
  const focusRef = current?.ref ?? null;
  useEffect(() => {
    shownRef.current = focusRef;
    post({ type: "focus", ref: focusRef });
  }, [focusRef, post]);

  const linked = (refs ?? []).some((ref) => outline.some((entry) => entry.ref === ref));
  const rationale = current ? (rationales.get(current.ref) ?? null) : null;

  return (
    <div className="flex min-h-0 flex-1" data-testid="prototype-doc-wizard">
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="min-h-0 flex-1 bg-muted/40 p-3">
          <PrototypeFrame
            html={bridged}
            title={title}
            className="h-full w-full border bg-white"
            frameRef={frame}
            onLoaded={onLoaded}
          />
        </div>
        {!outline.length ? (
          <p className="border-t p-3 text-sm">{t("creativeTable.wizard.noSections")}</p>
        ) : current ? (
          <section className="flex flex-col gap-2 border-t p-3 text-sm" data-testid="wizard-step">
            <p className="text-xs text-muted-foreground">
              {t("creativeTable.wizard.stepOf", { current: step + 1, total: steps.length })}
            </p>
            <h3 className="font-semibold">{current.title}</h3>
            {rationale ? (
              <div>
                <p className="text-xs font-medium">{t("creativeTable.wizard.why")}</p>
                <p>{rationale}</p>
              </div>
            ) : null}
            {!linked && refs !== null ? (
              <p className="text-muted-foreground">{t("creativeTable.wizard.unlinked")}</p>
            ) : found[current.ref] === false ? (
              <p className="text-muted-foreground">{t("creativeTable.wizard.notVisible")}</p>
            ) : null}
            {showDoc ? (
              <pre className="max-h-40 overflow-auto whitespace-pre-wrap rounded bg-muted p-2 text-xs">
                {sectionMarkdown(documentSource, blocks, current.blockId)}
              </pre>
            ) : null}
            <div className="flex flex-wrap items-center gap-1">
              <Button size="sm" variant="outline" disabled={step === 0} onClick={() => setStep(step - 1)}>
                {t("creativeTable.wizard.previous")}
              </Button>
              {step < steps.length - 1 ? (
                <Button size="sm" onClick={() => setStep(step + 1)}>
                  {t("creativeTable.wizard.next")}
                </Button>
              ) : (
                <Button size="sm" onClick={() => setRunning(false)}>
                  {t("creativeTable.wizard.done")}
                </Button>
              )}
              <Button size="sm" variant="ghost" aria-pressed={showDoc} onClick={() => setShowDoc(!showDoc)}>
                <BookOpen aria-hidden className="size-4" /> {t("creativeTable.wizard.documentation")}
              </Button>
              {chat ? (
                <Button
                  size="sm"
                  variant="ghost"
                  onClick={() => {
                    setContext({ ref: current.ref, title: current.title, blockId: current.blockId, note: rationale });
                    setChatOpen(true);
                  }}
                >
                  <MessageCircleQuestion aria-hidden className="size-4" /> {t("creativeTable.wizard.ask")}
                </Button>
              ) : null}
              <span className="mr-auto" />
              {steps.map((entry, index) => (
                <Button
                  key={entry.ref}
                  size="sm"
                  variant={index === step ? "secondary" : "ghost"}
                  aria-label={entry.title}
                  aria-current={index === step ? "step" : undefined}
                  onClick={() => setStep(index)}
                >
                  {index + 1}
                </Button>
              ))}
            </div>
          </section>
        ) : (
          <div className="flex items-center gap-2 border-t p-3 text-sm">
            <p className="mr-auto">{t("creativeTable.wizard.notStarted")}</p>
            {chat ? (
              <Button size="sm" variant="ghost" onClick={() => setChatOpen(!chatOpen)}>
                {t("creativeTable.wizard.chat")}
              </Button>
            ) : null}
            <Button
              size="sm"
              onClick={() => {
                setStep(0);
                setRunning(true);
              }}
            >
              {t("creativeTable.wizard.start")}
            </Button>
          </div>
        )}
      </div>
      {chat && chatOpen ? chat(context, () => setContext(null)) : null}
    </div>
  );
}
