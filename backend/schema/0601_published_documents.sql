-- Published project documents (the analysis and the plan). A published
-- revision names its document, keeps the document's JSON projection and
-- points at an immutable Markdown file in the "project-documents" bucket,
-- addressed by its hash: "<account>/<project>/<kind>/<document id>/<hash>.md".
-- Publishing needs that file to be stored already; a revision never
-- changes once written, and its file (or a draft's) can be neither replaced
-- nor deleted while a revision or a draft refers to it. Only files no one
-- refers to (older candidates) may be cleared away.
-- A draft carries its own revision: each checkpoint names the draft
-- revision it read and the published revision it starts from.
-- Error codes: 0600, plus
--   PJ027 Le revisioni pubblicate non si modificano.
--   PJ028 Il documento da pubblicare non è su Storage.
--   PJ029 Documento non consentito.

alter table public.project_document_revisions
  add column document_id uuid,
  add column projection jsonb,
  add column content_hash text generated always as (hash) stored,
  alter column document drop not null;

alter table public.project_document_drafts
  add column revision integer not null default 0 check (revision >= 0);

create function private.refuse_revision_change() returns trigger
language plpgsql
as $$
begin
  raise exception 'Le revisioni pubblicate non si modificano.' using errcode = 'PJ027';
end
$$;

create trigger project_document_revisions_immutable before update on public.project_document_revisions
  for each row execute function private.refuse_revision_change();

create function private.require_document_kind(p_kind text) returns text
language plpgsql immutable
as $$
begin
  if p_kind is null or p_kind not in ('analysis', 'plan') then
    raise exception 'Documento non consentito.' using errcode = 'PJ029';
  end if;
  return p_kind;
end
$$;

-- Whether a stored document file is the file of a revision or of a draft.
create function private.document_object_referenced(p_name text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.project_document_revisions where object_path = p_name)
      or exists (select 1 from public.project_document_drafts where snapshot ->> 'objectPath' = p_name)
$$;

drop policy project_files_update on storage.objects;
drop policy project_files_delete on storage.objects;
create policy project_files_delete on storage.objects for delete to authenticated
  using (bucket_id in ('task-attachments', 'project-resources', 'project-documents')
         and storage.reaches_project((storage.foldername(name))[1], (storage.foldername(name))[2])
         and (owner = auth.uid() or private.can_manage_project(((storage.foldername(name))[2])::uuid))
         and (bucket_id <> 'project-documents' or not private.document_object_referenced(name)));

drop function public.publish_project_document(uuid, text, text, jsonb, text, text, uuid, uuid, integer);

-- Publishes revision n + 1 of the (project, kind) document from the stored
-- file of that hash, while n is the caller's expected revision; the draft
-- of the kind is done.
create function public.publish_project_document(p_project_id uuid, p_kind text, p_document jsonb, p_hash text,
                                                p_manifest jsonb, p_execution_id uuid, p_expected_revision integer,
                                                p_planner_id uuid, p_note text)
returns public.project_document_revisions
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  doc_kind text := private.require_document_kind(p_kind);
  document_id uuid;
  path text;
  current_revision integer;
  published public.project_document_revisions;
begin
  if jsonb_typeof(p_document) is distinct from 'object'
     or p_document ->> 'id' !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    raise exception 'Dati non validi: p_document.' using errcode = 'PJ008';
  end if;
  if p_hash is null or p_hash !~ '^[0-9a-f]{64}$' then
    raise exception 'Dati non validi: p_hash.' using errcode = 'PJ008';
  end if;
  document_id := (p_document ->> 'id')::uuid;
  path := concat_ws('/', project.account_id, project.id, doc_kind, document_id, p_hash || '.md');
  if not exists (select 1 from storage.objects where bucket_id = 'project-documents' and name = path) then
    raise exception 'Il documento da pubblicare non è su Storage.' using errcode = 'PJ028';
  end if;
  perform 1 from public.projects where id = project.id for update;
  current_revision := private.document_revision(project.id, doc_kind);
  if coalesce(p_expected_revision, 0) <> current_revision then
    raise exception 'Il documento è stato modificato da un altro membro. Ricarica il documento.' using errcode = 'PJ012';
  end if;
  insert into public.project_document_revisions (project_id, kind, revision, object_path, document_id, projection,
                                                 manifest, hash, note, planner_id, execution_id, created_by)
  values (project.id, doc_kind, current_revision + 1, path, document_id, p_document, p_manifest, p_hash,
          nullif(btrim(p_note), ''), p_planner_id, p_execution_id, auth.uid())
  returning * into published;
  delete from public.project_document_drafts where project_id = project.id and kind = doc_kind;
  return published;
end
$$;

drop function public.checkpoint_project_document(uuid, uuid, text, text, jsonb, integer, integer, uuid);

-- Keeps the work in progress of the (project, kind) document as its one
-- draft, while the draft is at the revision the caller read (null: none yet)
-- and starts from the newest published revision.
create function public.checkpoint_project_document(p_id uuid, p_project_id uuid, p_kind text, p_document_id uuid,
                                                   p_base_revision integer, p_execution_id uuid, p_snapshot jsonb,
                                                   p_expected_revision integer)
returns public.project_document_drafts
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  doc_kind text := private.require_document_kind(p_kind);
  draft public.project_document_drafts;
begin
  if jsonb_typeof(p_snapshot) is distinct from 'object' or coalesce(p_snapshot ->> 'hash', '') !~ '^[0-9a-f]{64}$' then
    raise exception 'Dati non validi: p_snapshot.' using errcode = 'PJ008';
  end if;
  select * into draft from public.project_document_drafts where project_id = project.id and kind = doc_kind for update;
  if coalesce(draft.revision, 0) <> coalesce(p_expected_revision, 0)
     or coalesce(p_base_revision, 0) <> private.document_revision(project.id, doc_kind) then
    raise exception 'Il documento è stato modificato da un altro membro. Ricarica il documento.' using errcode = 'PJ012';
  end if;
  insert into public.project_document_drafts (id, project_id, kind, document_id, snapshot, base_revision, execution_id,
                                              updated_by, revision)
  values (coalesce(p_id, gen_random_uuid()), project.id, doc_kind, p_document_id::text, p_snapshot,
          coalesce(p_base_revision, 0), p_execution_id, auth.uid(), 1)
  on conflict (project_id, kind) do update set document_id = excluded.document_id, snapshot = excluded.snapshot,
    base_revision = excluded.base_revision, execution_id = excluded.execution_id, updated_by = excluded.updated_by,
    updated_at = now(), revision = public.project_document_drafts.revision + 1
  returning * into draft;
  return draft;
end
$$;

revoke execute on function private.refuse_revision_change(), private.require_document_kind(text),
  private.document_object_referenced(text) from public;
revoke execute on function public.publish_project_document(uuid, text, jsonb, text, jsonb, uuid, integer, uuid, text),
  public.checkpoint_project_document(uuid, uuid, text, uuid, integer, uuid, jsonb, integer) from public, anon;
grant execute on function public.publish_project_document(uuid, text, jsonb, text, jsonb, uuid, integer, uuid, text),
  public.checkpoint_project_document(uuid, uuid, text, uuid, integer, uuid, jsonb, integer)
  to authenticated, service_role;
grant execute on function private.document_object_referenced(text) to authenticated;
