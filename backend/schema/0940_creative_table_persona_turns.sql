-- The persona at a creative table: its turn context carries the office's
-- shared knowledge, the part of the project that every reader of the table
-- may see (the project itself, its shared tasks and its lessons), with who
-- those readers are and a content hash per source, so the computer running
-- the turn can check, right before it publishes, that nothing it cited has
-- changed or become private meanwhile. Source ids are those of the memory
-- graph, so the memory map can show what the persona is reading.
--
-- A table's session also tells its turns the plan version it started from.
-- A material an agent made with a generated image names the image's type,
-- size and file the way a person's photo does.

-- Everyone who can read the table of a project: its members and the
-- account's members allowed to write projects, approved, sorted.
create function private.ct_project_readers(p_project_id uuid) returns uuid[]
language sql stable security definer set search_path = ''
as $$
  select coalesce(array_agg(am.user_id order by am.user_id), '{}')
  from public.projects p
  join public.account_members am on am.account_id = p.account_id
  where p.id = p_project_id and private.is_approved(am.user_id)
    and (exists (select 1 from public.project_members m where m.project_id = p.id and m.user_id = am.user_id)
         or 'project.write' = any (private.effective_permissions(am.role, am.permissions)))
$$;

create function private.ct_persona_knowledge(p_session public.brainstorming_sessions) returns jsonb
language sql stable security definer set search_path = ''
as $$
  with sources as (
    select 'project:' || p.id as id, 'project' as kind, p.name as title,
           concat_ws(E'\n\n', p.description, p.context) as content, '/projects/' || p.id as href, 0 as place,
           p.updated_at
    from public.projects p where p.id = p_session.project_id
    union all
    select * from (
      select 'task:' || t.id, 'task', t.name, coalesce(t.description, ''),
             '/projects/' || t.project_id || '/tasks/' || t.id, 1, t.updated_at
      from public.tasks t
      where t.project_id = p_session.project_id and t.archived_at is null
        and t.work_context is distinct from 'personal' and t.classification is distinct from 'temporary'
      order by t.updated_at desc, t.id limit 80) newest_tasks
    union all
    select * from (
      select 'lesson:' || l.id, 'lesson', l.title, concat_ws(E'\n\n', l.situation, l.content),
             '/projects/' || l.project_id, 2, l.updated_at
      from public.project_lessons l
      where l.project_id = p_session.project_id and l.status <> 'rejected'
      order by l.updated_at desc, l.id limit 40) newest_lessons
  )
  select jsonb_build_object(
    'readerIds', to_jsonb(private.ct_project_readers(p_session.project_id)),
    'sources', coalesce((select jsonb_agg(jsonb_build_object('id', s.id, 'kind', s.kind, 'title', s.title,
                 'excerpt', left(s.content, 400), 'href', s.href,
                 'content_hash', md5(s.title || E'\n' || coalesce(s.content, '')))
               order by s.place, s.updated_at desc, s.id) from sources s), '[]'))
  where p_session.project_id is not null
$$;

create function private.ct_persona_rules() returns text
language sql immutable
as $$
  select ' Sei la persona dell’ufficio: usa come fonte solo «knowledge.sources», la conoscenza condivisa con'
    || ' tutte le persone che leggono il tavolo. Quando ti basi su una fonte, citala con un link Markdown al suo'
    || ' «href», per esempio [titolo](href); non inserire altri link.'
$$;

-- The context as before, with the plan version, and the knowledge for the persona.
create or replace function public.office_get_brainstorming_turn_context(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  turn public.brainstorming_turns := private.ct_running_turn(p_session_id, p_message_id, p_agent_id, p_execution_id);
  session public.brainstorming_sessions;
  agent public.agents;
  request public.brainstorming_messages;
begin
  if turn.execution_id is null then
    perform private.ct_refuse('Il turno dell’agente non è più assegnato a questo computer.', 'CT003');
  end if;
  session := private.ct_session(p_session_id);
  select * into agent from public.agents where id = turn.agent_id;
  select * into request from public.brainstorming_messages where id = turn.message_id;
  return jsonb_build_object(
    'agent', jsonb_build_object('id', agent.id, 'name', agent.name, 'description', agent.description,
      'provider', agent.provider, 'model', agent.model, 'capability_profile', agent.capability_profile,
      'quality_review_max_corrections', agent.quality_review_max_corrections, 'is_tobbin', agent.is_tobbin),
    'session', jsonb_build_object('id', session.id, 'title', session.title, 'status', session.status,
      'host_user_id', session.host_user_id, 'round_number', session.round_number,
      'analysis_id', session.analysis_id, 'analysis_revision', session.analysis_revision,
      'plan_version', session.plan_version),
    'request', jsonb_build_object('id', request.id, 'body', request.body, 'purpose', request.purpose,
      'material_ids', to_jsonb(request.material_ids), 'material_scope', request.material_scope,
      'reply_material_id', request.reply_material_id, 'sender_user_id', request.sender_user_id,
      'created_at', request.created_at),
    'project', (select jsonb_build_object('id', p.id, 'name', p.name, 'description', p.description)
                from public.projects p where p.id = session.project_id),
    'runtimeUserId', turn.runner_user_id,
    'instructions', private.ct_turn_instructions(agent, session)
                    || case when agent.is_tobbin then private.ct_persona_rules() else '' end,
    'knowledge', case when agent.is_tobbin then private.ct_persona_knowledge(session) end,
    'materials', (select coalesce(jsonb_agg(jsonb_build_object('id', m.id, 'kind', m.kind, 'title', m.title,
                    'body', m.body, 'agent_id', m.agent_id, 'prototype_version', m.prototype_version,
                    'revision', m.revision, 'has_image', m.image_storage_path is not null)
                    order by m.created_at, m.id), '[]')
                  from public.brainstorming_materials m where m.session_id = session.id and m.removed_at is null),
    'votes', (select coalesce(jsonb_agg(jsonb_build_object('material_id', v.material_id, 'user_id', v.user_id,
                'agent_id', v.agent_id, 'value', v.value) order by v.created_at), '[]')
              from public.brainstorming_votes v where v.session_id = session.id),
    'conversation', (select coalesce(jsonb_agg(c.item order by c.created_at, c.id), '[]') from (
                       select m.id, m.created_at, jsonb_build_object('id', m.id, 'sender_user_id', m.sender_user_id,
                         'sender_name', coalesce(nullif(btrim(p.full_name), ''), p.email, g.name),
                         'agent_id', m.agent_id, 'body', m.body, 'material_ids', to_jsonb(m.material_ids),
                         'reply_message_id', m.reply_message_id, 'reply_material_id', m.reply_material_id) item
                       from public.brainstorming_messages m
                       left join public.profiles p on p.id = m.sender_user_id
                       left join public.agents g on g.id = m.agent_id
                       where m.session_id = session.id and m.purpose <> 'task_summary'
                       order by m.created_at desc, m.id desc limit 60) c),
    'taskAgents', (select coalesce(jsonb_agg(jsonb_build_object('id', g.id, 'name', g.name) order by g.name, g.id), '[]')
                   from public.agents g where g.account_id = session.account_id and not g.is_tobbin),
    'participants', (select coalesce(jsonb_agg(jsonb_build_object('id', x.user_id,
                       'name', coalesce(nullif(btrim(p.full_name), ''), p.email)) order by x.user_id), '[]')
                     from (select session.host_user_id user_id
                           union select v.user_id from public.brainstorming_views v where v.session_id = session.id) x
                     join public.profiles p on p.id = x.user_id));
end
$$;

-- Agents' images are checked like people's photos: one of four types,
-- 1 byte to 10 MiB, under the name the table gave it.
alter table public.brainstorming_materials add constraint brainstorming_agent_image_file check (
  agent_id is null or image_storage_path is null or (
    content_type in ('image/png', 'image/jpeg', 'image/webp', 'image/gif')
    and byte_size between 1 and 10485760
    and file_name = 'proposal.' || (case content_type when 'image/jpeg' then 'jpg' else split_part(content_type, '/', 2) end)
    and image_storage_path like '%/brainstorming/' || file_name)) not valid;

revoke execute on function private.ct_project_readers(uuid), private.ct_persona_knowledge(public.brainstorming_sessions),
  private.ct_persona_rules() from public, anon;

-- Inviting the persona seats it even in an account whose persona member was
-- never read before: it is created with its defaults, as everywhere else.
create or replace function public.office_set_brainstorming_tobbin(p_session_id uuid, p_enabled boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per inviare messaggi.', true);
  persona uuid;
begin
  perform private.ct_require_host(session, 'Solo chi ospita il tavolo può aggiungere o togliere Tobbin.');
  if p_enabled is null then
    perform private.ct_refuse('Scegli se aggiungere Tobbin al tavolo.', 'CT001');
  end if;
  persona := (private.tobbin_member(session.account_id)).id;
  if p_enabled then
    insert into public.brainstorming_seats (session_id, account_id, agent_id, runner_user_id)
    values (session.id, session.account_id, persona, auth.uid()) on conflict do nothing;
  else
    delete from public.brainstorming_seats where session_id = session.id and agent_id = persona;
  end if;
  update public.brainstorming_sessions set tobbin_enabled = p_enabled, updated_at = now() where id = session.id;
end
$$;
