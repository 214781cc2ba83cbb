// Tiny loopback server for page tests: serves app/ at "/" and tests/fixtures/ at "/__fixtures/".
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const appRoot = path.join(repoRoot, 'app');
export const fixturesRoot = path.join(repoRoot, 'tests', 'fixtures');

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.lng': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.wav': 'audio/wav',
};

function resolveRequestPath(urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  let base = appRoot;
  if (decoded.startsWith('/__fixtures/')) {
    base = fixturesRoot;
    decoded = decoded.slice('/__fixtures'.length);
  }
  if (decoded.endsWith('/')) decoded += 'index.html';
  const full = path.resolve(base, '.' + decoded);
  if (full !== base && !full.startsWith(base + path.sep)) return null;
  return full;
}

export async function startStaticServer() {
  const server = http.createServer(async (req, res) => {
    const file = resolveRequestPath(req.url || '/');
    if (!file) {
      res.writeHead(400).end();
      return;
    }
    try {
      const body = await fs.readFile(file);
      res.writeHead(200, {
        'Content-Type': MIME[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
