import { useEffect, useState } from "react";
import { RotateCcw, X } from "lucide-react";
import { downloadPrototype, loadPrototypeVersions, PrototypeFrame } from "@/features/prototypes";
import { useLocale } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button } from "@/ui/kit/Button";
import { loadAnalysisForPlan } from "@/features/project-analysis";
import { replyBrainstormingMaterial } from "../api/services";
import type { CreativeTableStore } from "../model/useCreativeTableSession";
import { threadMessages } from "../model/threads";
import { PrototypeChat } from "../prototype/PrototypeChat";
import { PrototypeDocWizard } from "../prototype/PrototypeDocWizard";
import { listedVersions, type PrototypeVersion } from "../model/prototypeVersions";
import type { TableMaterial } from "../model/sessionSnapshot";

const COMMENT_MAX = 11000;
const DEVICE_WIDTH = { desktop: "100%", mobile: "390px" } as const;

type Loaded = { versions: PrototypeVersion[]; selected: string | null; html: string | null; error: string | null };

/** The versions of a card and the html of the one selected, newest first when it opens. */
function useMaterialPrototype(materialId: string, pinnedVersionId: string | null, notAccessible: string) {
  const [state, setState] = useState<Loaded>({ versions: [], selected: null, html: null, error: null });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setState((current) => ({ ...current, html: null, error: null }));
    void (async () => {
      try {
        const versions = listedVersions(await loadPrototypeVersions(materialId), pinnedVersionId);
        if (!versions.length) throw new Error(notAccessible);
        if (live) setState((current) => ({ ...current, versions, selected: current.selected ?? versions[0].id }));
      } catch (failure) {
        if (live) setState((current) => ({ ...current, error: (failure as Error).message || notAccessible }));
      }
    })();
    return () => {
      live = false;
    };
  }, [materialId, pinnedVersionId, notAccessible, attempt]);

  const selected = state.versions.find((version) => version.id === state.selected) ?? null;
  useEffect(() => {
    if (!selected) return;
    let live = true;
    const controller = new AbortController();
    downloadPrototype(selected.storage_path, controller.signal).then(
      (html) => live && setState((current) => ({ ...current, html, error: null })),
      (failure: Error) => live && setState((current) => ({ ...current, html: null, error: failure.message })),
    );
    return () => {
      live = false;
      controller.abort();
    };
  }, [selected, attempt]);

  return {
    ...state,
    version: selected,
    select: (id: string) => setState((current) => ({ ...current, selected: id })),
    retry: () => setAttempt((count) => count + 1),
  };
}

/** The analysis document of a table that belongs to a project analysis (the revision it names), or null for another table. */
function useTableAnalysis(store: CreativeTableStore | null) {
  const session = store?.snapshot.session ?? null;
  const analysisId = session?.analysis_id ?? null;
  const analysisRevision = session?.analysis_revision ?? null;
  const planVersion = session?.plan_version ?? null;
  const projectId = session && (analysisId || planVersion !== null) ? session.project_id : null;
  const [state, setState] = useState<{ content: string | null; error: string | null }>({ content: null, error: null });
  useEffect(() => {
    if (!projectId) return setState({ content: null, error: null });
    let live = true;
    loadAnalysisForPlan(projectId, { analysisId, analysisRevision, planVersion }).then(
      (analysis) =>
        live &&
        setState(
          analysis?.content.trim()
            ? { content: analysis.content, error: null }
            : { content: null, error: translate("creativeTable.wizard.analysisUnavailable") },
        ),
      (failure: unknown) =>
        live &&
        setState({
          content: null,
          error:
            failure instanceof Error && failure.message
              ? failure.message
              : translate("creativeTable.wizard.analysisUnavailable"),
        }),
    );
    return () => {
      live = false;
    };
  }, [projectId, analysisId, analysisRevision, planVersion]);
  return { wanted: !!projectId, ...state };
}

/** A prototype card opened to try: its versions, the frame on a desktop or mobile width, and a comment on a version. */
export function PrototypeViewer({
  material,
  sessionId,
  active,
  pinnedVersionId = null,
  table = null,
  onClose,
}: {
  material: TableMaterial;
  sessionId: string;
  active: boolean;
  pinnedVersionId?: string | null;
  table?: { store: CreativeTableStore; userId: string | null } | null;
  onClose: () => void;
}) {
  const analysis = useTableAnalysis(table?.store ?? null);
  const { t } = useLocale();
  const viewer = useMaterialPrototype(material.id, pinnedVersionId, t("creativeTable.viewer.notAccessible"));
  const [device, setDevice] = useState<keyof typeof DEVICE_WIDTH>("desktop");
  const [restart, setRestart] = useState(0);
  const [comment, setComment] = useState("");
  const [notice, setNotice] = useState<{ text: string; failed: boolean } | null>(null);
  const version = viewer.version;

  const send = async () => {
    if (!version) return;
    try {
      await replyBrainstormingMaterial(
        sessionId,
        material.id,
        crypto.randomUUID(),
        t("creativeTable.viewer.feedbackMessage", { version: version.version, body: comment.trim() }),
      );
      setComment("");
      setNotice({ text: t("creativeTable.viewer.commentShared"), failed: false });
    } catch (failure) {
      setNotice({ text: (failure as Error).message || t("creativeTable.viewer.requestFailed"), failed: true });
    }
  };

  return (
    <div
      role="dialog"
      aria-label={material.title}
      className="fixed inset-0 z-50 flex flex-col bg-background"
      data-testid="prototype-viewer"
    >
      <header className="flex items-center gap-3 border-b px-4 py-2">
        <div className="mr-auto">
          <p className="text-xs text-muted-foreground">
            {pinnedVersionId && version
              ? t("creativeTable.viewer.pinned", { version: version.version })
              : t("creativeTable.viewer.shared")}
          </p>
          <h2 className="font-semibold">{material.title}</h2>
        </div>
        <select
          aria-label={t("creativeTable.viewer.version")}
          className="rounded-md border bg-background p-1 text-sm"
          value={viewer.selected ?? ""}
          onChange={(event) => viewer.select(event.target.value)}
        >
          {viewer.versions.map((item, index) => (
            <option key={item.id} value={item.id}>
              {t("creativeTable.viewer.versionNumber", { version: item.version })}
              {index === 0 && !pinnedVersionId ? ` · ${t("creativeTable.viewer.current")}` : ""}
            </option>
          ))}
        </select>
        {analysis.wanted ? null : (
          <div role="group" aria-label={t("creativeTable.viewer.device")} className="flex gap-1">
            {(["desktop", "mobile"] as const).map((choice) => (
              <Button
                key={choice}
                size="sm"
                variant={device === choice ? "default" : "outline"}
                aria-pressed={device === choice}
                onClick={() => setDevice(choice)}
              >
                {t(`creativeTable.viewer.${choice}`)}
              </Button>
            ))}
          </div>
        )}
        <Button
          size="sm"
          variant="ghost"
          aria-label={t("creativeTable.viewer.restart")}
          onClick={() => setRestart((n) => n + 1)}
        >
          <RotateCcw aria-hidden className="size-4" />
        </Button>
        <Button size="sm" variant="ghost" aria-label={t("creativeTable.viewer.close")} onClick={onClose}>
          <X aria-hidden className="size-4" />
        </Button>
      </header>
      {analysis.wanted ? (
        analysis.error || viewer.error ? (
          <p role="alert" className="p-4 text-destructive">
            {analysis.error ?? viewer.error}
          </p>
        ) : analysis.content !== null && viewer.html && version ? (
          <PrototypeDocWizard
            key={`${version.id}:${restart}`}
            html={viewer.html}
            title={material.title}
            documentSource={analysis.content}
            chat={
              table
                ? (context, onClearContext) => (
                    <PrototypeChat
                      messages={threadMessages(table.store.snapshot.messages, {
                        kind: "card",
                        materialId: material.id,
                      })}
                      currentUserId={table.userId}
                      version={version.version}
                      active={active && !pinnedVersionId}
                      onReply={(body) => table.store.reply(material.id, body)}
                      context={context}
                      onClearContext={onClearContext}
                    />
                  )
                : null
            }
          />
        ) : null
      ) : (
        <div className="flex min-h-0 flex-1 justify-center bg-muted/40 p-3">
          {viewer.error ? (
            <div role="alert" className="flex flex-col items-center gap-2 text-destructive">
              {viewer.error}
              <Button size="sm" variant="outline" onClick={viewer.retry}>
                {t("creativeTable.turn.retry")}
              </Button>
            </div>
          ) : viewer.html ? (
            <div className="h-full max-w-full" style={{ width: DEVICE_WIDTH[device] }}>
              <PrototypeFrame
                key={`${version?.id}:${restart}`}
                html={viewer.html}
                title={material.title}
                className="h-full w-full border bg-white"
              />
            </div>
          ) : null}
        </div>
      )}
      {analysis.wanted ? null : (
        <footer className="flex flex-col gap-2 border-t p-3 text-sm">
          <p className="text-muted-foreground">{t("creativeTable.viewer.independent")}</p>
          {active && version && !pinnedVersionId ? (
            <form
              className="flex items-end gap-2"
              onSubmit={(event) => {
                event.preventDefault();
                void send();
              }}
            >
              <label className="flex flex-1 flex-col gap-1">
                {t("creativeTable.viewer.comment", { version: version.version })}
                <textarea
                  className="min-h-12 rounded-md border bg-background p-2"
                  maxLength={COMMENT_MAX}
                  value={comment}
                  onChange={(event) => setComment(event.target.value)}
                />
              </label>
              <Button type="submit" size="sm" disabled={!comment.trim()}>
                {t("creativeTable.text.send")}
              </Button>
            </form>
          ) : null}
          {notice ? (
            <p role={notice.failed ? "alert" : "status"} className={notice.failed ? "text-destructive" : ""}>
              {notice.text}
            </p>
          ) : null}
        </footer>
      )}
    </div>
  );
}
