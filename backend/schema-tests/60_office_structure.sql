-- The office structure: a fresh account gets its office once, members of
-- another account see and change nothing, documents and layouts are saved
-- only under the stored revision and only by those who may curate the room,
-- and restricted spaces stay hidden from people outside their teams.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');

create temporary table seen (name text primary key, value jsonb);
grant all on seen to public;
insert into seen values ('structure', tests.read_as('alice', format(
  'select office_get_structure(%L)::text', tests.account('Alfa')))::jsonb);
create function pg_temp.room(p_name text) returns uuid language sql as $$
  select (r ->> 'id')::uuid from seen, jsonb_array_elements(value -> 'rooms') as r
  where seen.name = 'structure' and r ->> 'name' = p_name $$;

select is(jsonb_array_length((select value -> 'spaces' from seen where name = 'structure')), 1, 'a fresh office has one space');
select is((select jsonb_agg(r ->> 'kind' order by r ->> 'name') from seen, jsonb_array_elements(value -> 'rooms') r
           where seen.name = 'structure'), '["common", "work", "meeting"]', 'and three rooms of each kind');
select is(jsonb_array_length((select value -> 'isometric_layouts' from seen where name = 'structure')), 3,
  'every room has a floor placement');
select is(tests.read_as('bob', format('select count(*)::text from office_get_presentation(%L) d where d ->> ''kind'' = ''furniture''',
  tests.account('Alfa'))), '3', 'and a furniture document');
select is(tests.read_as('bob', format('select jsonb_array_length(office_get_structure(%L) -> ''spaces'')::text',
  tests.account('Alfa'))), '1', 'reading again seeds nothing more');
select is(tests.read_as('bob', format('select (office_get_structure(%L) ->> ''is_admin'')', tests.account('Alfa'))),
  'false', 'a plain member is no office administrator');
select is(tests.read_as('alice', format('select (office_get_structure(%L) -> ''rooms'' -> 0 ->> ''can_curate'')',
  tests.account('Alfa'))), 'true', 'the owner curates every room');

-- Another account's member sees and changes nothing.
select is(tests.read_as('dan', q), '0', label) from (values
  ('select count(*)::text from office_spaces', 'dan reads no space of Alfa'),
  ('select count(*)::text from office_rooms', 'dan reads no room of Alfa'),
  ('select count(*)::text from office_presentation_documents', 'dan reads no document of Alfa'),
  ('select count(*)::text from office_room_isometric_layouts', 'dan reads no placement of Alfa'),
  ('select count(*)::text from office_structure_revisions', 'dan reads no revision of Alfa')
) as t(q, label);
select tests.refused('dan', format(q, tests.account('Alfa'), pg_temp.room('Open space')), code, msg, label)
from (values
  ($$select office_get_structure(%L) -- %s$$, '42501', 'Non fai parte di questo account.', 'dan cannot read the structure'),
  ($$select office_get_presentation(%L) -- %s$$, '42501', 'Non fai parte di questo account.', 'nor its documents'),
  ($$select office_save_presentation(%2$L, null, 'furniture', '[]', 1) -- %1$s$$, 'OF102', 'Stanza non trovata.',
   'nor save furniture of its rooms'),
  ($$select office_save_isometric_layout(%2$L, 1, 0, 0, 600, 500, 0) -- %1$s$$, 'OF102', 'Stanza non trovata.',
   'nor move its rooms'),
  ($$select office_save_space(%L, null, 'Mio', '', 'account', '{}', '{}') -- %s$$, '42501',
   'Non fai parte di questo account.', 'nor add a space'),
  ($$select office_set_room_archived(%2$L, true) -- %1$s$$, 'OF102', 'Stanza non trovata.', 'nor archive a room')
) as t(q, code, msg, label);

-- Furniture under expected revisions.
select is(tests.read_as('alice', format($$select office_save_presentation(%L, null, 'furniture', '[{"id":"desk-a","type":"desk","x":0,"y":0}]', 1)::text$$,
  pg_temp.room('Open space'))), '2', 'a save under the stored revision raises it');
select tests.refused('alice', format($$select office_save_presentation(%L, null, 'furniture', '[]', 1)$$, pg_temp.room('Open space')),
  'OF101', 'Il documento è stato modificato nel frattempo. Ricarica e riprova.', 'a stale revision is refused');
select tests.refused('alice', format($$select office_save_presentation(%L, null, 'appearance', '{}', 3)$$, pg_temp.room('Open space')),
  'OF101', 'Il documento è stato modificato nel frattempo. Ricarica e riprova.', 'a first save must expect revision 0');
select is(tests.read_as('alice', format($$select office_save_presentation(%L, null, 'appearance', '{"image":"cafe"}', 0)::text$$,
  pg_temp.room('Area comune'))), '1', 'a first document starts at revision 1');
select tests.refused('bob', format($$select office_save_presentation(%L, null, 'furniture', '[]', 2)$$, pg_temp.room('Open space')),
  '42501', 'Non hai i permessi per questa operazione dell''ufficio.', 'a member who does not curate the room cannot furnish it');
select tests.refused('alice', format($$select office_save_presentation(%L, null, 'furniture', '{"not":"a list"}', 2)$$,
  pg_temp.room('Open space')), '22023', 'Dati non validi: gli arredi sono una lista di al massimo 1500 elementi.',
  'furniture must be a list');

-- Several rooms in one save: all or nothing.
select tests.refused('alice', format($$select office_save_furniture_rooms(jsonb_build_array(
    jsonb_build_object('room_id', %L, 'value', '[]'::jsonb, 'revision', 1),
    jsonb_build_object('room_id', %L, 'value', '[]'::jsonb, 'revision', 1)))$$,
  pg_temp.room('Sala riunioni'), pg_temp.room('Open space')),
  'OF101', 'Il documento è stato modificato nel frattempo. Ricarica e riprova.', 'one stale room refuses the whole save');
select is((select revision from office_presentation_documents where room_id = pg_temp.room('Sala riunioni') and kind = 'furniture'),
  1, 'and the other room kept its document');
select tests.allowed('alice', format($$select office_save_furniture_rooms(jsonb_build_array(
    jsonb_build_object('room_id', %L, 'value', '[]'::jsonb, 'revision', 1),
    jsonb_build_object('room_id', %L, 'value', '[]'::jsonb, 'revision', 2)))$$,
  pg_temp.room('Sala riunioni'), pg_temp.room('Open space')), 'two current rooms are saved together');
select is((select array_agg(revision order by revision) from office_presentation_documents where kind = 'furniture'
           and room_id in (pg_temp.room('Sala riunioni'), pg_temp.room('Open space'))), '{2,3}', 'both revisions rose');

-- Room placements.
select tests.refused('alice', format(q, pg_temp.room('Sala riunioni')), code, msg, label) from (values
  ($$select office_save_isometric_layout(%L, 1, 0, 0, 400, 500, 0)$$, 'OF108',
   'Posizione della stanza non valida: si sovrappone a un''altra stanza.', 'a room cannot overlap another'),
  ($$select office_save_isometric_layout(%L, 1, 1200, 0, 150, 500, 0)$$, 'OF108',
   'Posizione della stanza non valida: multipli di 100, lati tra 200 e 10000, entro 8000 dall''origine.', 'sides are multiples of 100'),
  ($$select office_save_isometric_layout(%L, 1, 8100, 0, 400, 500, 0)$$, 'OF108',
   'Posizione della stanza non valida: multipli di 100, lati tra 200 e 10000, entro 8000 dall''origine.', 'and stay within 8000'),
  ($$select office_save_isometric_layout(%L, 7, 1200, 0, 400, 500, 0)$$, 'OF101',
   'Il documento è stato modificato nel frattempo. Ricarica e riprova.', 'a stale placement is refused')
) as t(q, code, msg, label);
insert into seen select 'revision', to_jsonb(revision) from office_structure_revisions where account_id = tests.account('Alfa');
select is(tests.read_as('alice', format($$select office_save_isometric_layout(%L, 1, 1200, 500, 400, 500, 90)::text$$,
  pg_temp.room('Sala riunioni'))), '2', 'a room touching its neighbours moves');

select cmp_ok((select revision from office_structure_revisions where account_id = tests.account('Alfa')),
  '>', (select (value #>> '{}')::bigint from seen where name = 'revision'), 'a change raises the structure revision');

-- Teams and restricted spaces.
insert into seen values ('team', to_jsonb(tests.read_as('alice', format(
  $$select office_save_team(%L, null, 'Ricerca', '')::text$$, tests.account('Alfa')))));
create function pg_temp.team() returns uuid language sql as $$ select (value #>> '{}')::uuid from seen where name = 'team' $$;
select tests.allowed('alice', format($$select office_set_team_member(%L, %L, 'member')$$, pg_temp.team(), tests.uid('bob')),
  'the owner adds bob to the team');
insert into seen values ('labs', to_jsonb(tests.read_as('alice', format(
  $$select office_save_space(%L, null, 'Laboratori', '', 'teams', array[%L]::uuid[], '{}')::text$$,
  tests.account('Alfa'), pg_temp.team()))));
select is(tests.read_as(who, format($$select count(*)::text from jsonb_array_elements(office_get_structure(%L) -> 'spaces') s
                                      where s ->> 'name' = 'Laboratori'$$, tests.account('Alfa'))), expected, label)
from (values ('bob', '1', 'a team member sees the restricted space'),
             ('carol', '0', 'someone outside its teams does not')) as t(who, expected, label);
select is(tests.read_as('carol', 'select count(*)::text from office_spaces'), '1', 'nor reads it from the table');
insert into seen values ('lab', tests.read_as('alice', format(
  $$select office_create_room(%L, 'Lab', 'work', 'inherit', '{}', '{}')::text$$, (select value #>> '{}' from seen where name = 'labs')))::jsonb);
select tests.allowed('alice', format($$select office_save_room(%L, %L, 'Lab', '', 'work', 'inherit', '{}', array[%L]::uuid[], '{}')$$,
  (select value #>> '{}' from seen where name = 'labs'), (select value ->> 'id' from seen where name = 'lab'), pg_temp.team()),
  'the team becomes the room''s curator');
select is(tests.read_as('bob', format($$select office_save_presentation(%L, null, 'furniture', '[]', 1)::text$$,
  (select value ->> 'id' from seen where name = 'lab'))), '2', 'and its member may furnish the room');
select tests.refused(who, q, code, msg, label) from (values
  ('alice', format($$select office_save_space(%L, null, 'Vuoto', '', 'teams', '{}', '{}')$$, tests.account('Alfa')), '22023',
   'Dati non validi: uno spazio riservato ha bisogno di almeno un team.', 'a restricted space needs a team'),
  ('bob', format($$select office_save_space(%L, null, 'Mio', '', 'account', '{}', '{}')$$, tests.account('Alfa')), '42501',
   'Non hai i permessi per questa operazione dell''ufficio.', 'only administrators add spaces'),
  ('alice', format($$select office_delete_space(%L)$$, (select value #>> '{}' from seen where name = 'labs')), 'OF106',
   'Lo spazio contiene ancora delle stanze.', 'a space with rooms is not deleted'),
  ('bob', format($$select office_set_team_member(%L, %L, 'owner')$$, pg_temp.team(), tests.uid('bob')), '42501',
   'Non hai i permessi per questa operazione dell''ufficio.', 'a team member cannot make themself owner')
) as t(who, q, code, msg, label);

-- The teams service: effective permissions and who may change a team.
select is(private.office_team_permissions(role, perms::jsonb), expected::text[], label) from (values
  ('viewer', '["team.write"]', '{team.view}', 'a viewer''s stored permissions are ignored'),
  ('member', '["office.layout"]', '{office.layout,team.view}', 'a member holds the listed permission and team.view'),
  ('member', '["unknown"]', '{team.view}', 'a member with no known permission holds the default'),
  ('admin', '[]', '{team.view,team.members,team.agents,team.write,team.projects,office.layout}', 'an admin holds all six')
) as t(role, perms, expected, label);
insert into seen values ('service', tests.read_as('alice', $$select create_office_team('Vendite', '')::text$$)::jsonb);
select is((select value ->> 'account_id' from seen where name = 'service'), tests.account('Alfa')::text,
  'a team is created in the current account');
select tests.allowed('alice', format($$select add_office_team_member(%L, %L, 'member', '["team.members"]')$$,
  (select value ->> 'id' from seen where name = 'service'), tests.uid('bob')), 'bob joins with the right to manage members');
select tests.allowed('bob', format($$select add_office_team_member(%L, %L, 'viewer', null)$$,
  (select value ->> 'id' from seen where name = 'service'), tests.uid('carol')), 'so bob adds carol');
select tests.refused(who, format(q, (select value ->> 'id' from seen where name = 'service'), tests.uid('carol')), code, msg, label)
from (values
  ('carol', $$select remove_office_team_member(%L, %L)$$, '42501', 'Non hai i permessi per questa operazione dell''ufficio.',
   'a viewer cannot remove anyone'),
  ('bob', $$select update_office_team(%L, 'Nuovo', '') -- %s$$, '42501', 'Non hai i permessi per questa operazione dell''ufficio.',
   'managing members does not rename the team'),
  ('alice', $$select set_office_team_member_permissions(%L, %L, '["team.fly"]')$$, '22023', 'Dati non validi: permessi del team.',
   'an unknown permission is refused'),
  ('dan', $$select archive_office_team(%L) -- %s$$, 'OF102', 'Team non trovato.', 'another account''s member reaches no team')
) as t(who, q, code, msg, label);

select * from finish();
rollback;
