-- Remote procedures of project plans, analyses, documents, resources and
-- learning. The plan worker and the learning worker hold their work through
-- leases: a claim hands out a token (or nothing), the holder renews it at
-- least every 30 seconds and finishes with it; a lease not renewed for 90
-- seconds may be claimed again, after which the old token is refused.
-- Error codes: 0300, plus
--   PJ022 Il piano deve essere approvato prima di essere avviato.
--   PJ023 La lezione è stata modificata da un altro membro. Ricarica le lezioni. (lesson revision guard)

create function private.lease_expiry() returns interval
language sql immutable
as $$ select interval '90 seconds' $$;

-- Plans ---------------------------------------------------------------------------

-- The plan version, its project reached with p_access; locked.
create function private.require_plan(p_plan_id uuid, p_access text) returns public.project_plans
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans;
begin
  perform private.require_approved_user();
  select * into plan from public.project_plans where id = p_plan_id;
  if not found or not private.can_read_project(plan.project_id) then
    raise exception 'Piano non trovato.' using errcode = 'PJ010';
  end if;
  perform private.require_project(plan.project_id, p_access, true);
  select * into plan from public.project_plans where id = p_plan_id for update;
  return plan;
end
$$;

-- The guard of plan writes: the plan is the project's newest version and has
-- the version the caller read.
create function private.require_current_plan_version(p_plan public.project_plans, p_expected_version integer)
returns void
language plpgsql stable security definer set search_path = ''
as $$
begin
  if p_expected_version is distinct from p_plan.version or exists (
      select 1 from public.project_plans where project_id = p_plan.project_id and version > p_plan.version) then
    raise exception 'Il piano è stato modificato da un altro membro. Ricarica il piano.' using errcode = 'PJ009';
  end if;
end
$$;

create function public.approve_project_plan(p_plan_id uuid, p_expected_version integer) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans := private.require_plan(p_plan_id, 'manage');
begin
  perform private.require_current_plan_version(plan, p_expected_version);
  update public.project_plans set status = 'approved', approved_at = now(), approved_by = auth.uid()
  where id = plan.id;
end
$$;

-- Deletes the project's plan, every version of it, while the newest is the
-- one the caller read.
create function public.delete_project_plan(p_project_id uuid, p_expected_plan_id uuid, p_expected_version integer)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'manage', true);
  newest public.project_plans;
begin
  select * into newest from public.project_plans where project_id = project.id order by version desc limit 1 for update;
  if (newest.id, newest.version) is distinct from (p_expected_plan_id, p_expected_version) then
    raise exception 'Il piano è stato modificato da un altro membro. Ricarica il piano.' using errcode = 'PJ009';
  end if;
  delete from public.project_plans where project_id = project.id;
end
$$;

-- Asks the plan worker to start a phase or task of the approved plan.
create function public.request_project_plan_start(p_plan_id uuid, p_expected_version integer, p_phase_key text,
                                                  p_task_key text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans := private.require_plan(p_plan_id, 'write');
begin
  perform private.require_current_plan_version(plan, p_expected_version);
  if plan.status <> 'approved' then
    raise exception 'Il piano deve essere approvato prima di essere avviato.' using errcode = 'PJ022';
  end if;
  update public.project_plans
  set action = jsonb_build_object('kind', 'start', 'phase_key', p_phase_key, 'task_key', p_task_key,
                                  'requested_by', auth.uid(), 'requested_at', now()),
      action_status = 'pending', claim_token = null, claimed_at = null, claimed_by = null, error = null
  where id = plan.id;
end
$$;

create function public.resume_project_plan_work(p_plan_id uuid, p_task_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans := private.require_plan(p_plan_id, 'write');
begin
  if p_task_id is not null and private.task_project(p_task_id) is distinct from plan.project_id then
    raise exception 'Task non trovato.' using errcode = 'TK001';
  end if;
  if plan.status <> 'approved' then
    raise exception 'Il piano deve essere approvato prima di essere avviato.' using errcode = 'PJ022';
  end if;
  update public.project_plans
  set action = jsonb_build_object('kind', 'resume', 'task_id', p_task_id, 'requested_by', auth.uid(),
                                  'requested_at', now()),
      action_status = 'pending', claim_token = null, claimed_at = null, claimed_by = null, error = null
  where id = plan.id;
end
$$;

create function public.project_plan_task_status(p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
begin
  return (select coalesce(jsonb_agg(jsonb_build_object('plan_id', pt.plan_id, 'task_key', pt.task_key,
            'phase_key', pt.phase_key, 'task_id', t.id, 'status', t.status, 'progress', t.progress,
            'archived', t.archived_at is not null, 'git_head_commit', t.git_head_commit,
            'git_merged_at', t.git_merged_at) order by pt.task_key), '[]')
          from public.project_plan_tasks pt
          left join public.tasks t on t.id = pt.task_id
          where pt.plan_id = (select id from public.project_plans where project_id = project.id
                              order by version desc limit 1));
end
$$;

-- Tasks linked to the newest plan whose board column is not the plan's: the
-- plan document names each task's expected "status" by task key.
create function public.project_plan_inconsistent_tasks(p_project_id uuid, p_task_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
  plan public.project_plans;
begin
  select * into plan from public.project_plans where project_id = project.id order by version desc limit 1;
  return (select coalesce(jsonb_agg(jsonb_build_object('task_id', t.id, 'task_key', pt.task_key,
            'status', t.status, 'expected_status', expected.status) order by pt.task_key), '[]')
          from public.project_plan_tasks pt
          join public.tasks t on t.id = pt.task_id
          cross join lateral (
            select lower(item ->> 'status') as status from jsonb_array_elements(
              case jsonb_typeof(plan.document -> 'tasks') when 'array' then plan.document -> 'tasks' else '[]' end) item
            where item ->> 'key' = pt.task_key limit 1) expected
          where pt.plan_id = plan.id and (p_task_ids is null or t.id = any (p_task_ids))
            and expected.status is not null and expected.status <> t.status);
end
$$;

create function public.project_plan_base_merge_context(p_plan_id uuid, p_version integer) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans := private.require_plan(p_plan_id, 'read');
  project public.projects;
begin
  if p_version is distinct from plan.version then
    raise exception 'Il piano è stato modificato da un altro membro. Ricarica il piano.' using errcode = 'PJ009';
  end if;
  select * into project from public.projects where id = plan.project_id;
  return jsonb_build_object('plan_id', plan.id, 'version', plan.version, 'project_id', project.id,
    'primary_branch', coalesce(nullif(project.git_primary_branch, ''), 'main'), 'base_merge', plan.base_merge,
    'tasks', (select coalesce(jsonb_agg(jsonb_build_object('task_key', pt.task_key, 'task_id', t.id,
                'git_branch', t.git_branch, 'git_head_commit', t.git_head_commit, 'git_merged_at', t.git_merged_at)
                order by pt.task_key), '[]')
              from public.project_plan_tasks pt left join public.tasks t on t.id = pt.task_id
              where pt.plan_id = plan.id));
end
$$;

-- Records the plan's base merge; refused when the target head recorded last
-- is not the one the caller merged onto.
create function public.record_project_plan_base_merge(p_plan_id uuid, p_source text, p_target text,
                                                      p_source_commit text, p_target_commit text, p_expected_head text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans := private.require_plan(p_plan_id, 'write');
begin
  if not private.is_valid_branch_name(p_source) or not private.is_valid_branch_name(p_target) then
    raise exception 'Dati non validi: p_source.' using errcode = 'PJ008';
  end if;
  if (plan.base_merge ->> 'target_commit') is distinct from p_expected_head then
    raise exception 'Il branch di destinazione è cambiato. Ricarica e riprova.' using errcode = 'PJ014';
  end if;
  update public.project_plans
  set base_merge = jsonb_build_object('source', p_source, 'target', p_target, 'source_commit', p_source_commit,
                                      'target_commit', p_target_commit, 'merged_by', auth.uid(), 'merged_at', now())
  where id = plan.id;
end
$$;

-- Hands one requested plan action (pending, or running with a lapsed lease)
-- of the caller's projects to the caller, with a new token; null when there
-- is none. Claimers skip rows another claimer holds locked, so each action
-- goes to one of them.
create function public.claim_project_plan(p_account_id uuid, p_project_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans;
begin
  perform private.require_account_member(p_account_id);
  select pl.* into plan from public.project_plans pl
  join public.projects p on p.id = pl.project_id
  where p.account_id = p_account_id and (p_project_ids is null or pl.project_id = any (p_project_ids))
    and (pl.action_status = 'pending'
         or (pl.action_status = 'running' and pl.claimed_at < now() - private.lease_expiry()))
    and private.can_write_project(pl.project_id)
  order by pl.updated_at, pl.id
  limit 1
  for update of pl skip locked;
  if not found then
    return null;
  end if;
  update public.project_plans set action_status = 'running', claim_token = gen_random_uuid(), claimed_at = now(),
    claimed_by = auth.uid(), error = null
  where id = plan.id returning * into plan;
  return jsonb_build_object('plan_id', plan.id, 'project_id', plan.project_id, 'version', plan.version,
                            'action', plan.action, 'document', plan.document, 'token', plan.claim_token);
end
$$;

create function public.heartbeat_project_plan(p_plan_id uuid, p_token uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.project_plans set claimed_at = now()
  where id = p_plan_id and claim_token = p_token and action_status = 'running' and claimed_by = auth.uid();
  if not found then
    raise exception 'La presa in carico non è più valida.' using errcode = 'PJ013';
  end if;
end
$$;

create function public.finish_project_plan_action(p_plan_id uuid, p_token uuid, p_report jsonb, p_error text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.project_plans
  set action_status = case when nullif(btrim(p_error), '') is null then 'completed' else 'failed' end,
      report = p_report, error = nullif(btrim(p_error), ''), claim_token = null, claimed_at = null
  where id = p_plan_id and claim_token = p_token and action_status = 'running' and claimed_by = auth.uid();
  if not found then
    raise exception 'La presa in carico non è più valida.' using errcode = 'PJ013';
  end if;
end
$$;

-- Analyses ------------------------------------------------------------------------------

-- Resets the project's analysis and plan, while both are the ones the caller
-- read (null ids for none).
create function public.reset_project_analysis(p_project_id uuid, p_expected_analysis_id uuid,
                                              p_expected_analysis_revision integer, p_expected_plan_id uuid,
                                              p_expected_plan_version integer)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  analysis public.project_analyses;
  plan public.project_plans;
begin
  select * into analysis from public.project_analyses where project_id = project.id for update;
  if (analysis.id, analysis.revision) is distinct from (p_expected_analysis_id, p_expected_analysis_revision) then
    raise exception 'L''analisi è stata modificata da un altro membro. Ricarica l''analisi.' using errcode = 'PJ011';
  end if;
  select * into plan from public.project_plans where project_id = project.id order by version desc limit 1 for update;
  if (plan.id, plan.version) is distinct from (p_expected_plan_id, p_expected_plan_version) then
    raise exception 'Il piano è stato modificato da un altro membro. Ricarica il piano.' using errcode = 'PJ009';
  end if;
  delete from public.project_analyses where project_id = project.id;
  delete from public.project_plans where project_id = project.id;
end
$$;

create function public.save_project_analysis(p_account_id uuid, p_project_id uuid, p_document jsonb,
                                             p_expected_revision integer)
returns public.project_analyses
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id, 'write');
  analysis public.project_analyses;
begin
  if jsonb_typeof(p_document) is distinct from 'object' then
    raise exception 'Dati non validi: p_document.' using errcode = 'PJ008';
  end if;
  perform private.require_project(project.id, 'write', true);
  select * into analysis from public.project_analyses where project_id = project.id for update;
  if coalesce(analysis.revision, 0) is distinct from coalesce(p_expected_revision, 0) then
    raise exception 'L''analisi è stata modificata da un altro membro. Ricarica l''analisi.' using errcode = 'PJ011';
  end if;
  insert into public.project_analyses (project_id, revision, document, updated_by)
  values (project.id, 1, p_document, auth.uid())
  on conflict (project_id) do update set revision = public.project_analyses.revision + 1, document = excluded.document,
    updated_by = excluded.updated_by, updated_at = now()
  returning * into analysis;
  return analysis;
end
$$;

create function public.save_project_analysis_replies(p_analysis_id uuid, p_expected_revision integer, p_replies jsonb)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  analysis public.project_analyses;
begin
  perform private.require_approved_user();
  select * into analysis from public.project_analyses where id = p_analysis_id;
  if not found or not private.can_read_project(analysis.project_id) then
    raise exception 'Analisi non trovata.' using errcode = 'PJ020';
  end if;
  perform private.require_project(analysis.project_id, 'write');
  select * into analysis from public.project_analyses where id = p_analysis_id for update;
  if p_expected_revision is distinct from analysis.revision then
    raise exception 'L''analisi è stata modificata da un altro membro. Ricarica l''analisi.' using errcode = 'PJ011';
  end if;
  if jsonb_typeof(p_replies) is distinct from 'array' or exists (
      select 1 from jsonb_array_elements(p_replies) r
      where jsonb_typeof(r) <> 'object' or btrim(coalesce(r ->> 'decision_id', '')) = '') then
    raise exception 'Dati non validi: p_replies.' using errcode = 'PJ008';
  end if;
  insert into public.project_analysis_replies (analysis_id, decision_id, response, rejected, updated_by)
  select analysis.id, btrim(r ->> 'decision_id'), r -> 'response', coalesce((r ->> 'rejected')::boolean, false), auth.uid()
  from jsonb_array_elements(p_replies) r
  on conflict (analysis_id, decision_id) do update set response = excluded.response, rejected = excluded.rejected,
    updated_by = excluded.updated_by, updated_at = now();
  update public.project_analyses set revision = revision + 1, updated_by = auth.uid(), updated_at = now()
  where id = analysis.id;
end
$$;

-- Documents ---------------------------------------------------------------------------------

create function private.document_revision(p_project_id uuid, p_kind text) returns integer
language sql stable security definer set search_path = ''
as $$
  select coalesce(max(revision), 0) from public.project_document_revisions where project_id = p_project_id and kind = p_kind
$$;

-- Publishes a new revision of the (project, kind) document while the newest
-- published one is the caller's base; the draft it came from is done.
create function public.publish_project_document(p_project_id uuid, p_kind text, p_document text, p_manifest jsonb,
                                                p_hash text, p_note text, p_planner_id uuid, p_execution_id uuid,
                                                p_expected_revision integer)
returns public.project_document_revisions
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  doc_kind text := btrim(coalesce(p_kind, ''));
  current_revision integer;
  published public.project_document_revisions;
begin
  if doc_kind !~ '^[a-z0-9][a-z0-9_-]{0,99}$' or p_document is null then
    raise exception 'Dati non validi: p_kind.' using errcode = 'PJ008';
  end if;
  current_revision := private.document_revision(project.id, doc_kind);
  if coalesce(p_expected_revision, 0) <> current_revision then
    raise exception 'Il documento è stato modificato da un altro membro. Ricarica il documento.' using errcode = 'PJ012';
  end if;
  insert into public.project_document_revisions (project_id, kind, revision, object_path, document, manifest, hash, note,
                                                 planner_id, execution_id, created_by)
  values (project.id, doc_kind, current_revision + 1,
          concat_ws('/', project.account_id, project.id, doc_kind, 'revision-' || (current_revision + 1) || '.md'),
          p_document, p_manifest, p_hash, nullif(btrim(p_note), ''), p_planner_id, p_execution_id, auth.uid())
  returning * into published;
  delete from public.project_document_drafts where project_id = project.id and project_document_drafts.kind = doc_kind;
  return published;
end
$$;

create function public.checkpoint_project_document(p_id uuid, p_project_id uuid, p_kind text, p_document_id text,
                                                   p_snapshot jsonb, p_base_revision integer,
                                                   p_expected_revision integer, p_execution_id uuid)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  doc_kind text := btrim(coalesce(p_kind, ''));
begin
  if doc_kind !~ '^[a-z0-9][a-z0-9_-]{0,99}$' or jsonb_typeof(p_snapshot) is distinct from 'object' then
    raise exception 'Dati non validi: p_snapshot.' using errcode = 'PJ008';
  end if;
  if coalesce(p_expected_revision, 0) <> private.document_revision(project.id, doc_kind) then
    raise exception 'Il documento è stato modificato da un altro membro. Ricarica il documento.' using errcode = 'PJ012';
  end if;
  insert into public.project_document_drafts (id, project_id, kind, document_id, snapshot, base_revision, execution_id,
                                              updated_by)
  values (coalesce(p_id, gen_random_uuid()), project.id, doc_kind, p_document_id, p_snapshot, coalesce(p_base_revision, 0),
          p_execution_id, auth.uid())
  on conflict (project_id, kind) do update set document_id = excluded.document_id, snapshot = excluded.snapshot,
    base_revision = excluded.base_revision, execution_id = excluded.execution_id, updated_by = excluded.updated_by,
    updated_at = now();
end
$$;

-- Resources ---------------------------------------------------------------------------------

create function private.safe_file_name(p_name text) returns text
language sql immutable
as $$ select left(regexp_replace(normalize(btrim(coalesce(p_name, '')), NFD), '[^A-Za-z0-9._-]', '_', 'g'), 249) $$;

-- Registers files already uploaded to account / project / resource id /
-- file name; all or none.
create function public.register_project_resources(p_project_id uuid, p_resources jsonb)
returns setof public.project_resources
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  item jsonb;
  resource_id uuid;
  object_path text;
  registered uuid[] := '{}';
begin
  if jsonb_typeof(p_resources) is distinct from 'array' or jsonb_array_length(p_resources) not between 1 and 100 then
    raise exception 'Dati non validi: p_resources.' using errcode = 'PJ008';
  end if;
  -- parents before the pages cut from them
  for item in select value from jsonb_array_elements(p_resources) order by (value ->> 'parent_resource_id') is not null loop
    begin
      resource_id := (item ->> 'id')::uuid;
    exception when invalid_text_representation then
      resource_id := null;
    end;
    if resource_id is null or lower(coalesce(item ->> 'filename', '')) !~ '\.(pdf|docx|txt|md|csv|png|jpg|jpeg|webp|gif)$'
       or coalesce((item ->> 'byte_size')::bigint, 0) not between 1 and 10485760
       or coalesce(item ->> 'kind', 'document') not in ('image', 'document') then
      raise exception 'Dati non validi: p_resources.' using errcode = 'PJ008';
    end if;
    object_path := concat_ws('/', project.account_id, project.id, resource_id, private.safe_file_name(item ->> 'filename'));
    if not exists (select 1 from storage.objects where bucket_id = 'project-resources' and name = object_path) then
      raise exception 'Il file caricato non è stato trovato.' using errcode = 'PJ016';
    end if;
    insert into public.project_resources (id, project_id, account_id, storage_path, filename, content_type, byte_size,
                                          kind, parent_resource_id, page, width, height, created_by)
    values (resource_id, project.id, project.account_id, object_path, btrim(item ->> 'filename'), item ->> 'content_type',
            (item ->> 'byte_size')::bigint, coalesce(item ->> 'kind', 'document'),
            (select id from public.project_resources where id = (item ->> 'parent_resource_id')::uuid and project_id = project.id),
            (item ->> 'page')::integer, (item ->> 'width')::integer, (item ->> 'height')::integer, auth.uid());
    registered := registered || resource_id;
  end loop;
  return query select * from public.project_resources where id = any (registered) order by created_at, id;
end
$$;

create function public.delete_project_resource(p_resource_id uuid) returns text
language plpgsql volatile security definer set search_path = ''
as $$
declare
  resource public.project_resources;
begin
  perform private.require_approved_user();
  select * into resource from public.project_resources where id = p_resource_id;
  if not found or not private.can_read_project(resource.project_id) then
    raise exception 'Risorsa non trovata.' using errcode = 'PJ016';
  end if;
  perform private.require_project(resource.project_id, 'write');
  delete from public.project_resources where id = resource.id;
  return resource.storage_path;
end
$$;

-- Learning ------------------------------------------------------------------------------------

-- The confirmed lessons and procedures that best match the query (all of
-- them, newest first, without one), at most 20.
create function public.project_learning_context(p_project_id uuid, p_query text) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
  search_query tsquery := case when btrim(coalesce(p_query, '')) = '' then null
                        else plainto_tsquery('simple', p_query) end;
begin
  return (select coalesce(jsonb_agg(jsonb_build_object('id', id, 'title', title, 'situation', situation,
                                                       'content', content, 'kind', kind, 'revision', revision)
                                    order by rank desc, updated_at desc), '[]')
          from (select l.*, case when search_query is null then 0
                                 else ts_rank(to_tsvector('simple', l.title || ' ' || coalesce(l.situation, '') || ' ' || l.content), search_query)
                            end as rank
                from public.project_lessons l
                where l.project_id = project.id and l.status = 'confirmed'
                order by rank desc, l.updated_at desc limit 20) as ranked);
end
$$;

create function public.project_learning_metrics(p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
begin
  return jsonb_build_object(
    'lessons', (select jsonb_build_object(
                  'proposed', count(*) filter (where status = 'proposed'),
                  'confirmed', count(*) filter (where status = 'confirmed' and kind = 'lesson'),
                  'procedures', count(*) filter (where status = 'confirmed' and kind = 'procedure'),
                  'rejected', count(*) filter (where status = 'rejected'),
                  'archived', count(*) filter (where status = 'archived'))
                from public.project_lessons where project_id = project.id),
    'runs', (select jsonb_build_object(
               'total', count(*), 'running', count(*) filter (where status = 'running'),
               'completed', count(*) filter (where status = 'completed'),
               'failed', count(*) filter (where status = 'failed'),
               'average_corrections', round(avg(corrections), 2))
             from public.project_learning_runs where project_id = project.id),
    'reviews', (select jsonb_build_object(
                  'pending', count(*) filter (where extraction_status = 'pending'),
                  'running', count(*) filter (where extraction_status = 'running'),
                  'failed', count(*) filter (where extraction_status = 'failed'),
                  'completed', count(*) filter (where extraction_status = 'completed'))
                from public.project_learning_reviews where project_id = project.id));
end
$$;

-- Makes a lesson a confirmed procedure while it has the revision the caller read.
create function public.promote_project_procedure(p_id uuid, p_revision integer) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  lesson public.project_lessons;
begin
  perform private.require_approved_user();
  select * into lesson from public.project_lessons where id = p_id;
  if not found or not private.can_read_project(lesson.project_id) then
    raise exception 'Lezione non trovata.' using errcode = 'PJ017';
  end if;
  perform private.require_project(lesson.project_id, 'write');
  update public.project_lessons set kind = 'procedure', status = 'confirmed' where id = lesson.id and revision = p_revision;
  if not found then
    raise exception 'La lezione è stata modificata da un altro membro. Ricarica le lezioni.' using errcode = 'PJ023';
  end if;
end
$$;

-- Hands one learning review of the account (pending, or running with a
-- lapsed lease) in a project the caller may write to the caller; null when
-- there is none.
create function public.claim_project_learning(p_account_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  review public.project_learning_reviews;
begin
  perform private.require_account_member(p_account_id);
  select * into review from public.project_learning_reviews r
  where r.account_id = p_account_id
    and (r.extraction_status = 'pending'
         or (r.extraction_status = 'running' and r.claimed_at < now() - private.lease_expiry()))
    and private.can_write_project(r.project_id)
  order by r.created_at, r.id
  limit 1
  for update skip locked;
  if not found then
    return null;
  end if;
  update public.project_learning_reviews set extraction_status = 'running', claim_token = gen_random_uuid(),
    claimed_at = now(), claimed_by = auth.uid(), extraction_error = null
  where id = review.id returning * into review;
  return jsonb_build_object('id', review.id, 'project_id', review.project_id, 'task_id', review.task_id,
                            'claim_token', review.claim_token, 'token', review.claim_token,
                            'task', (select jsonb_build_object('name', t.name, 'description', t.description,
                                                               'review_notes', t.review_notes)
                                     from public.tasks t where t.id = review.task_id));
end
$$;

-- Stores the lessons a claimed review found, as proposals, and ends it.
create function public.save_project_learning(p_id uuid, p_token uuid, p_lessons jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  review public.project_learning_reviews;
begin
  perform private.require_approved_user();
  if jsonb_typeof(coalesce(p_lessons, '[]')) <> 'array' or exists (
      select 1 from jsonb_array_elements(coalesce(p_lessons, '[]')) l
      where jsonb_typeof(l) <> 'object' or length(btrim(coalesce(l ->> 'title', ''))) not between 1 and 300) then
    raise exception 'Dati non validi: p_lessons.' using errcode = 'PJ008';
  end if;
  update public.project_learning_reviews set extraction_status = 'completed', claim_token = null
  where id = p_id and claim_token = p_token and extraction_status = 'running' and claimed_by = auth.uid()
  returning * into review;
  if not found then
    raise exception 'La presa in carico non è più valida.' using errcode = 'PJ013';
  end if;
  insert into public.project_lessons (project_id, account_id, created_by, title, situation, content, kind, status,
                                      source_task_id, source_key)
  select review.project_id, review.account_id, auth.uid(), btrim(l ->> 'title'), l ->> 'situation',
         coalesce(l ->> 'content', ''), case when l ->> 'kind' = 'procedure' then 'procedure' else 'lesson' end,
         'proposed', review.task_id, l ->> 'source_key'
  from jsonb_array_elements(coalesce(p_lessons, '[]')) l;
end
$$;

revoke execute on all functions in schema private from public;
revoke execute on all functions in schema public from public, anon;
grant execute on all functions in schema public to authenticated, service_role;
