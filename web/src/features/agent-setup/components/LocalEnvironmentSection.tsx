import { useEffect, useState } from "react";
import { chooseNodeRuntime } from "@/features/environment";
import {
  agentErrorMessage,
  loadNodeStatus,
  pickNodeBinary,
  setNodePath,
  type NodePreference,
  type NodeRuntimeStatus,
} from "@/features/agents";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { Input, Label } from "@/ui/kit/fields";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { initialPathField, runtimeLabelKey, selectedRuntimeKind } from "../model/localEnvironment";

function failedRecord(failure: unknown): NodeRuntimeStatus {
  return { path: null, version: null, source: "missing", error: agentErrorMessage(failure) };
}

/** The Node.js runtime the agents use: the application's own or the computer's, with an optional path. */
export function LocalEnvironmentSection({ onRuntimeChange }: { onRuntimeChange?: () => void }) {
  const t = useTranslate();
  const [record, setRecord] = useState<NodeRuntimeStatus | null>(null);
  const [pathField, setPathField] = useState("");
  const [saving, setSaving] = useState(false);

  const apply = (next: NodeRuntimeStatus) => {
    setRecord(next);
    setPathField(initialPathField(next));
    if (next.error) toast.error(next.error);
    else if (next.version) toast.success(translate("workspace.envReady", { version: next.version }));
    else toast.success(translate("workspace.choiceSaved"));
    onRuntimeChange?.();
  };

  useEffect(() => {
    if (!isDesktopApp()) return;
    let mounted = true;
    loadNodeStatus().then(
      (loaded) => {
        if (!mounted) return;
        setRecord(loaded);
        setPathField(initialPathField(loaded));
      },
      (failure) => mounted && setRecord(failedRecord(failure)),
    );
    return () => {
      mounted = false;
    };
  }, []);

  if (!isDesktopApp()) return null;
  if (!record) return <p className="text-sm text-muted-foreground">{t("auth.envCheck")}</p>;

  const change = async (operation: () => Promise<NodeRuntimeStatus>, fallbackKey: string) => {
    setSaving(true);
    try {
      apply(await operation());
    } catch (failure) {
      toast.error(agentErrorMessage(failure, translate(fallbackKey)));
    } finally {
      setSaving(false);
    }
  };
  const choose = (kind: NodePreference) =>
    change(async () => {
      await chooseNodeRuntime(kind);
      return loadNodeStatus();
    }, "workspace.saveChoiceFailed");
  const savePath = (path: string) => change(() => setNodePath(path), "workspace.savePathFailed");
  const browse = async () => {
    const picked = await pickNodeBinary().catch(() => null);
    if (picked) {
      setPathField(picked);
      await savePath(picked);
    }
  };

  const selected = selectedRuntimeKind(record);
  const cards: Array<[NodePreference, string, string | null | undefined, string | null | undefined]> = [
    ["bundled", "workspace.nodePlinthwick", record.bundledVersion ?? t("workspace.bundledInApp"), record.bundledPath],
    ["system", "workspace.nodeSystem", record.detectedVersion ?? t("workspace.detectedOnSystem"), record.detectedPath],
  ];
  return (
    <section className="flex flex-col gap-3" data-testid="local-environment">
      <div className="flex items-center gap-2">
        <h3 className="font-semibold">{t("workspace.localEnv")}</h3>
        <span
          className={mergeClassNames(
            "rounded-full px-2 py-0.5 text-xs",
            record.path ? "bg-emerald-100 text-emerald-800" : "bg-destructive/10 text-destructive",
          )}
        >
          {t(runtimeLabelKey(record))}
        </span>
      </div>
      <p className="text-sm text-muted-foreground">{t("workspace.localEnvBody")}</p>
      <div role="radiogroup" aria-label={t("workspace.localEnv")} className="flex flex-col gap-2 sm:flex-row">
        {cards.map(([kind, titleKey, version, path]) => (
          <button
            key={kind}
            type="button"
            role="radio"
            aria-checked={selected === kind}
            disabled={saving}
            onClick={() => void choose(kind)}
            className={mergeClassNames(
              "flex flex-1 flex-col gap-1 rounded-lg border p-3 text-left",
              selected === kind ? "border-primary ring-1 ring-primary" : "border-border",
            )}
          >
            <span className="font-medium">{t(titleKey)}</span>
            <span className="text-xs">{version}</span>
            {path ? <span className="font-mono text-xs text-muted-foreground">{path}</span> : null}
          </button>
        ))}
      </div>
      {record.path ? (
        <p className="text-sm">
          {t("workspace.inUse")} {record.version ?? t("workspace.localEnv")}{" "}
          <span className="font-mono text-xs">{record.path}</span>
        </p>
      ) : null}
      {record.error ? <p className="text-sm text-destructive">{record.error}</p> : null}
      {selected === "system" ? (
        <div className="flex flex-col gap-1">
          <Label htmlFor="node-path">{t("workspace.path")}</Label>
          <div className="flex gap-2">
            <Input
              id="node-path"
              value={pathField}
              placeholder={t("workspace.pathPlaceholder")}
              onChange={(event) => setPathField(event.target.value)}
            />
            <Button variant="outline" disabled={saving} onClick={() => void browse()}>
              {t("common.browse")}
            </Button>
            <Button disabled={saving || !pathField.trim()} onClick={() => void savePath(pathField)}>
              {t("workspace.savePath")}
            </Button>
          </div>
        </div>
      ) : null}
    </section>
  );
}
