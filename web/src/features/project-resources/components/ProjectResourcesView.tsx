import { FileText, Trash2, Download } from "lucide-react";
import { useEffect, useMemo, useState, type DragEvent } from "react";
import { useAuth } from "@/features/auth";
import { formatFileSize } from "@/features/tasks";
import { useMemberPermissions } from "@/features/team-admin";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { downloadBlob } from "@/platform/shell/downloadBlob";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit";
import { loadAnalysisDocument } from "../api/analysisUse";
import { deleteProjectResource, downloadProjectResource, uploadProjectResources } from "../api/resources";
import {
  groupResources,
  isPreviewable,
  RESOURCE_ACCEPT,
  resourcesUsedInAnalysis,
  validateResourceFile,
  type ProjectResource,
} from "../model/resourceFiles";
import { useProjectResources } from "../model/useProjectResources";
import { ResourcePreviewDialog } from "./ResourcePreviewDialog";

/** The ids of the resources the project's analysis uses, read again whenever the resources change. */
function useResourcesInAnalysis(projectId: string, active: boolean, resources: readonly ProjectResource[]) {
  const [document, setDocument] = useState<unknown>(null);
  useEffect(() => {
    if (!active) return;
    let live = true;
    loadAnalysisDocument(projectId).then(
      (found) => live && setDocument(found),
      () => live && setDocument(null),
    );
    return () => {
      live = false;
    };
  }, [projectId, active, resources]);
  return useMemo(() => resourcesUsedInAnalysis(resources, document), [resources, document]);
}

/** The project's original files: upload, the list grouped by document, download and delete. */
export function ProjectResourcesView({ projectId, routeActive = true }: { projectId: string; routeActive?: boolean }) {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const { canWriteTasks } = useMemberPermissions();
  const { resources, urls, loading, error } = useProjectResources(projectId, routeActive);
  const [uploading, setUploading] = useState(false);
  const [busy, setBusy] = useState<string | null>(null);
  const [previewed, setPreviewed] = useState<ProjectResource | null>(null);
  const used = useResourcesInAnalysis(projectId, routeActive, resources);

  const upload = async (files: File[]) => {
    if (!files.length || !currentAccount) return;
    const problem = files.map(validateResourceFile).find((message) => message !== null);
    if (problem) return void toast.error(problem);
    setUploading(true);
    try {
      await uploadProjectResources({
        accountId: currentAccount.id,
        projectId,
        items: files.map((file) => ({ blob: file, filename: file.name })),
      });
    } catch {
      toast.error(t("projectResources.uploadFailed"));
    } finally {
      setUploading(false);
    }
  };

  const download = async (resource: ProjectResource) => {
    setBusy(resource.id);
    try {
      const ended = await downloadBlob(await downloadProjectResource(resource), resource.filename);
      if (ended.outcome === "failed") toast.error(t("projectResources.loadFailed"));
    } catch {
      toast.error(t("projectResources.loadFailed"));
    } finally {
      setBusy(null);
    }
  };

  const remove = async (resource: ProjectResource) => {
    const hint = t("projectResources.deleteHint");
    const message = used.has(resource.id) ? `${hint}\n\n${t("projectResources.deleteUsedHint")}` : hint;
    const confirmed = await askConfirmation(message, {
      title: t("projectResources.deleteTitle", { name: resource.filename }),
      confirmLabel: t("projectResources.deleteConfirm"),
      destructive: true,
    });
    if (!confirmed) return;
    setBusy(resource.id);
    try {
      await deleteProjectResource(resource);
      setPreviewed((shown) => (shown?.id === resource.id ? null : shown));
    } catch (failure) {
      toast.error(failure instanceof Error ? failure.message : t("projectResources.deleteFailed"));
    } finally {
      setBusy(null);
    }
  };

  const drop = (event: DragEvent) => {
    event.preventDefault();
    void upload(Array.from(event.dataTransfer.files));
  };

  const groups = groupResources(resources);
  const card = (resource: ProjectResource, parent?: ProjectResource) => (
    <ResourceCard
      key={resource.id}
      resource={resource}
      url={urls[resource.id]}
      parent={parent}
      busy={busy === resource.id}
      used={used.has(resource.id)}
      mayDelete={canWriteTasks}
      onOpen={isPreviewable(resource, urls[resource.id]) ? () => setPreviewed(resource) : undefined}
      onDownload={() => void download(resource)}
      onDelete={() => void remove(resource)}
    />
  );

  return (
    <section className="flex flex-col gap-4 p-6" data-testid="project-resources">
      <header>
        <h2 className="text-lg font-semibold">{t("projectResources.title")}</h2>
        <p className="text-sm text-muted-foreground">{t("projectResources.subtitle")}</p>
      </header>
      {canWriteTasks ? (
        <div
          className="flex flex-col items-start gap-2 rounded-xl border border-dashed p-4"
          onDragOver={(event) => event.preventDefault()}
          onDrop={drop}
        >
          <label className="cursor-pointer text-sm font-medium underline">
            {uploading ? t("projectResources.uploading") : t("projectResources.upload")}
            <input
              type="file"
              multiple
              accept={RESOURCE_ACCEPT}
              className="sr-only"
              disabled={uploading}
              onChange={(event) => {
                void upload(Array.from(event.target.files ?? []));
                event.target.value = "";
              }}
            />
          </label>
          <p className="text-xs text-muted-foreground">{t("projectResources.dropHint")}</p>
        </div>
      ) : (
        <p className="text-sm text-muted-foreground">{t("projectResources.readOnly")}</p>
      )}
      {error ? (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : null}
      {loading && !resources.length ? (
        <p className="text-sm text-muted-foreground">{t("projectResources.loading")}</p>
      ) : null}
      {!loading && !error && !groups.length ? (
        <p className="text-sm text-muted-foreground">{t("projectResources.empty")}</p>
      ) : null}
      <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
        {groups.map(({ resource, children }) =>
          children.length ? (
            <div key={resource.id} className="flex flex-col gap-2 rounded-xl border p-2 sm:col-span-2 lg:col-span-3">
              {card(resource)}
              <p className="text-xs text-muted-foreground">
                {t("projectResources.extractedImages", { count: children.length })}
              </p>
              <div className="grid gap-2 sm:grid-cols-2 lg:grid-cols-3">
                {children.map((child) => card(child, resource))}
              </div>
            </div>
          ) : (
            card(resource)
          ),
        )}
      </div>
      <ResourcePreviewDialog
        resource={previewed}
        url={previewed ? urls[previewed.id] : undefined}
        onClose={() => setPreviewed(null)}
      />
    </section>
  );
}

interface ResourceCardProps {
  resource: ProjectResource;
  url: string | undefined;
  parent?: ProjectResource;
  busy: boolean;
  used: boolean;
  mayDelete: boolean;
  /** Opens the preview; absent for a resource the preview cannot show. */
  onOpen?: () => void;
  onDownload(): void;
  onDelete(): void;
}

function ResourceCard(props: ResourceCardProps) {
  const { resource, url, parent, busy, used, mayDelete, onOpen, onDownload, onDelete } = props;
  const t = useTranslate();
  const details = [
    resource.byte_size !== null ? formatFileSize(resource.byte_size) : null,
    resource.width && resource.height ? `${resource.width}×${resource.height}` : null,
    parent
      ? resource.page
        ? t("projectResources.fromPage", { name: parent.filename, page: resource.page })
        : t("projectResources.from", { name: parent.filename })
      : null,
  ].filter(Boolean);
  return (
    <article className="flex flex-col gap-2 rounded-lg border bg-card p-3" data-testid="resource-card">
      <button type="button" className="text-left disabled:cursor-default" disabled={!onOpen} onClick={onOpen}>
        {resource.kind === "image" && url ? (
          <img src={url} alt={resource.filename} className="h-32 w-full rounded object-cover" />
        ) : (
          <FileText aria-hidden className="size-8 text-muted-foreground" />
        )}
      </button>
      <p className="truncate text-sm font-medium">{resource.filename}</p>
      <p className="text-xs text-muted-foreground">{details.join(" · ")}</p>
      {used ? (
        <span className="self-start rounded-full bg-primary/10 px-2 py-0.5 text-xs text-primary">
          {t("projectResources.usedInAnalysis")}
        </span>
      ) : null}
      <div className="flex gap-2">
        {onOpen && resource.content_type === "text/markdown" ? (
          <Button type="button" size="sm" variant="outline" disabled={busy} onClick={onOpen}>
            {t("projectResources.open")}
          </Button>
        ) : null}
        <Button type="button" size="sm" variant="outline" disabled={busy} onClick={onDownload}>
          <Download aria-hidden className="size-4" />
          {t("projectResources.download")}
        </Button>
        {mayDelete ? (
          <Button
            type="button"
            size="sm"
            variant="ghost"
            disabled={busy}
            aria-label={t("projectResources.delete", { name: resource.filename })}
            onClick={onDelete}
          >
            <Trash2 aria-hidden className="size-4" />
          </Button>
        ) : null}
      </div>
    </article>
  );
}
