-- A project's confirmed prototype says what it was confirmed on: the
-- analysis revision its table was started from, the plan version current
-- when it was confirmed, and who confirmed it and when, so the analysis
-- page can tell a prototype made on an older analysis or plan.
alter table public.brainstorming_sessions
  add column confirmed_by uuid references auth.users (id) on delete set null,
  add column confirmed_at timestamptz;

create or replace function public.office_confirm_brainstorming_prototype(p_session_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
  candidate uuid;
begin
  perform private.ct_require_host(session, 'Solo chi ospita il tavolo può confermare il prototipo.');
  select m.id into candidate from public.brainstorming_materials m
  where m.session_id = session.id and m.removed_at is null and m.prototype_version is not null
  order by coalesce((select sum(v.value) from public.brainstorming_votes v where v.material_id = m.id), 0) desc,
           m.updated_at desc, m.id desc
  limit 1;
  if candidate is null then
    perform private.ct_refuse('Nessun prototipo da confermare.', 'CT002');
  end if;
  update public.brainstorming_sessions
  set confirmed_prototype_material_id = candidate, confirmed_by = auth.uid(), confirmed_at = now(), updated_at = now(),
      plan_version = (select max(p.version) from public.project_plans p where p.project_id = session.project_id)
  where id = session.id;
end
$$;

-- The latest confirmed prototype of a project, at its latest version, with
-- what it was confirmed on.
create or replace function public.office_get_project_prototype(p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_project(p_project_id);
  return (select jsonb_build_object('session_id', s.id, 'material_id', m.id, 'version_id', v.id, 'version', v.version,
                                    'title', v.title, 'body', v.body, 'storage_path', v.storage_path,
                                    'confirmed_at', coalesce(s.confirmed_at, s.updated_at),
                                    'confirmed_by', s.confirmed_by, 'confirmed_by_name', nullif(trim(pr.full_name), ''),
                                    'analysis_id', s.analysis_id, 'analysis_revision', s.analysis_revision,
                                    'plan_version', s.plan_version)
          from public.brainstorming_sessions s
          join public.brainstorming_materials m on m.id = s.confirmed_prototype_material_id
          join public.brainstorming_prototype_versions v on v.material_id = m.id and v.version = m.prototype_version
          left join public.profiles pr on pr.id = s.confirmed_by
          where s.project_id = p_project_id and private.ct_can_read(s.id)
          order by coalesce(s.confirmed_at, s.updated_at) desc limit 1);
end
$$;
