#include "engine/NearestCorrelation.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tillwise {
namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;
using EigenSolver = Eigen::SelfAdjointEigenSolver<MatrixXd>;

constexpr int kMaxNewtonSteps = 100;
constexpr int kMaxStepHalvings = 50;
constexpr double kSufficientDecrease = 1e-4; // Armijo's constant

// The problem solved: the positive semidefinite matrix Y with diagonal b nearest to G in the plain
// Frobenius norm. Its dual function of y (one multiplier per diagonal element) is
//   theta(y) = 1/2 |(G + diag y)_+|^2 - b'y,
// convex, with gradient diag((G + diag y)_+) - b, where (M)_+ keeps the nonnegative part of M's
// spectrum. At the minimum the gradient is 0 and Y = (G + diag y)_+.
struct DualPoint {
    VectorXd y;
    EigenSolver eigen;
    double value = 0;
    VectorXd gradient;
};

void Evaluate(const MatrixXd& G, const VectorXd& b, DualPoint& point) {
    MatrixXd shifted = G;
    shifted.diagonal() += point.y;
    point.eigen.compute(shifted);
    const VectorXd positive = point.eigen.eigenvalues().cwiseMax(0.0);
    point.value = 0.5 * positive.squaredNorm() - b.dot(point.y);
    // diag(P diag(positive) P')[k] = sum over i of P[k][i]^2 positive[i]
    point.gradient = point.eigen.eigenvectors().cwiseAbs2() * positive - b;
}

// An element of the generalised Jacobian of the gradient at a point with eigenvalues lambda
// (ascending) and eigenvectors P:
//   V[k][l] = sum over i, j of Omega[i][j] P[k][i] P[k][j] P[l][i] P[l][j],
// Omega[i][j] = (max(lambda_i, 0) - max(lambda_j, 0)) / (lambda_i - lambda_j): 1 between two
// positive eigenvalues, 0 between two others, lambda_i / (lambda_i - lambda_j) across.
MatrixXd GeneralisedJacobian(const EigenSolver& eigen) {
    const VectorXd& lambda = eigen.eigenvalues();
    const MatrixXd& P = eigen.eigenvectors();
    const Index n = lambda.size();
    Index others = 0; // the eigenvalues that are not positive come first
    while (others < n && lambda[others] <= 0.0)
        ++others;
    const Index positives = n - others;
    const MatrixXd positivePart = P.rightCols(positives);
    // The block of ones: (sum over positive i of P[k][i] P[l][i])^2.
    MatrixXd V = (positivePart * positivePart.transpose()).cwiseAbs2();
    if (positives == 0 || others == 0)
        return V;

    MatrixXd omega(positives, others);
    for (Index a = 0; a < positives; ++a)
        for (Index c = 0; c < others; ++c) {
            const double up = lambda[others + a], down = lambda[c];
            omega(a, c) = up / (up - down);
        }
    // The two mixed blocks, for every pair k <= l at once.
    const Index pairs = n * (n + 1) / 2;
    MatrixXd positiveProducts(pairs, positives), otherProducts(pairs, others);
    Index row = 0;
    for (Index k = 0; k < n; ++k)
        for (Index l = k; l < n; ++l, ++row) {
            positiveProducts.row(row) =
                P.row(k).tail(positives).cwiseProduct(P.row(l).tail(positives));
            otherProducts.row(row) = P.row(k).head(others).cwiseProduct(P.row(l).head(others));
        }
    const VectorXd mixed = (positiveProducts * omega).cwiseProduct(otherProducts).rowwise().sum();
    row = 0;
    for (Index k = 0; k < n; ++k)
        for (Index l = k; l < n; ++l, ++row) {
            V(k, l) += 2.0 * mixed[row];
            V(l, k) = V(k, l);
        }
    return V;
}

// Largest |gradient[a]| / weight[a]: how far the diagonal is from its target, per unit weight.
double DiagonalError(const VectorXd& gradient, const VectorXd& weights) {
    return gradient.cwiseQuotient(weights).cwiseAbs().maxCoeff();
}

// Minimises theta by Newton steps with a backtracking line search, starting from y = 0, and
// returns the last point.
DualPoint MinimiseDual(const MatrixXd& G, const VectorXd& b, const VectorXd& weights) {
    const Index n = G.rows();
    DualPoint point;
    point.y = VectorXd::Zero(n);
    Evaluate(G, b, point);
    DualPoint trial;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
        if (DiagonalError(point.gradient, weights) <= kNearestCorrelationTolerance)
            break;
        // V is only semidefinite; a shift that shrinks with the gradient keeps the Newton step
        // defined and the convergence quadratic.
        MatrixXd V = GeneralisedJacobian(point.eigen);
        V.diagonal().array() += std::min(1e-2, point.gradient.norm());
        const VectorXd direction = V.ldlt().solve(-point.gradient);
        const double slope = point.gradient.dot(direction);
        if (!(slope < 0.0))
            break; // no descent left within rounding
        double length = 1.0;
        bool decreased = false;
        for (int halving = 0; halving < kMaxStepHalvings; ++halving, length /= 2) {
            trial.y = point.y + length * direction;
            Evaluate(G, b, trial);
            if (trial.value <= point.value + kSufficientDecrease * length * slope) {
                decreased = true;
                break;
            }
        }
        if (!decreased)
            break;
        std::swap(point, trial);
    }
    return point;
}

// The nearest correlation matrix of `target` for the given weights and eigenvalue floor.
//
// With W = diag(weights) and Y = W^(1/2) (X - floor I) W^(1/2), the weighted problem becomes the
// plain one of the dual above: Y positive semidefinite with diagonal weights * (1 - floor),
// nearest to G = W^(1/2) (target - floor I) W^(1/2).
MatrixXd Nearest(MatrixXd target, const VectorXd& weights, double floor) {
    const Index n = target.rows();
    target.diagonal().setOnes();
    const VectorXd root = weights.cwiseSqrt();
    MatrixXd G = target;
    G.diagonal().array() -= floor;
    G = root.asDiagonal() * G * root.asDiagonal();
    const VectorXd b = weights * (1.0 - floor);
    const DualPoint point = MinimiseDual(G, b, weights);

    const VectorXd positive = point.eigen.eigenvalues().cwiseMax(0.0);
    const MatrixXd& P = point.eigen.eigenvectors();
    MatrixXd X = P * positive.asDiagonal() * P.transpose();
    X = root.cwiseInverse().asDiagonal() * X * root.cwiseInverse().asDiagonal();
    X.diagonal().array() += floor;
    // Scaling by the diagonal makes it exactly 1 and keeps the matrix semidefinite; the diagonal
    // was within the tolerance of 1 already (or as near as the iteration got).
    const VectorXd scale = X.diagonal().cwiseSqrt().cwiseInverse();
    X = scale.asDiagonal() * X * scale.asDiagonal();
    for (Index i = 0; i < n; ++i) {
        X(i, i) = 1.0;
        for (Index j = i + 1; j < n; ++j) {
            const double value = std::clamp(0.5 * (X(i, j) + X(j, i)), -1.0, 1.0);
            X(i, j) = X(j, i) = value;
        }
    }
    return X;
}

bool PositiveSemidefinite(const MatrixXd& m) {
    if (m.llt().info() == Eigen::Success)
        return true; // positive definite: no eigenvalue to compute
    const EigenSolver values(m, Eigen::EigenvaluesOnly);
    return values.eigenvalues()[0] >= -kValidEigenvalueTolerance;
}

MatrixXd ToEigen(const TMatrix& m) {
    MatrixXd result(m.Rows(), m.Columns());
    for (int i = 0; i < m.Rows(); ++i)
        for (int j = 0; j < m.Columns(); ++j)
            result(i, j) = m[i][j];
    return result;
}

// A correlation as the repair reads it: not a number counts as 0, beyond -1..1 is clamped.
double SanitisedCorrelation(double value) {
    return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
}

} // namespace

TMatrix NearestCorrelationMatrix(const TMatrix& target, const std::vector<double>& weights,
                                 double eigenvalueFloor) {
    const int n = target.Rows();
    if (target.Columns() != n)
        throw std::invalid_argument("the nearest correlation matrix needs a square matrix, not " +
                                    std::to_string(n) + " x " + std::to_string(target.Columns()));
    if (!weights.empty() && static_cast<int>(weights.size()) != n)
        throw std::invalid_argument("a matrix of " + std::to_string(n) + " rows needs " +
                                    std::to_string(n) + " weights, not " +
                                    std::to_string(weights.size()));
    for (double w : weights)
        if (!(w > 0.0) || !std::isfinite(w))
            throw std::invalid_argument("the weights of a nearest correlation matrix must be "
                                        "positive, not " +
                                        std::to_string(w));
    if (!(eigenvalueFloor >= 0.0 && eigenvalueFloor < 1.0))
        throw std::invalid_argument("the eigenvalue floor must lie in [0, 1), not " +
                                    std::to_string(eigenvalueFloor));
    TMatrix result(n, n);
    if (n == 0)
        return result;
    const VectorXd w = weights.empty() ? VectorXd::Ones(n)
                                       : VectorXd(Eigen::Map<const VectorXd>(weights.data(), n));
    const MatrixXd X = Nearest(ToEigen(target), w, eigenvalueFloor);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            result[i][j] = X(i, j);
    return result;
}

double SmallestEigenvalue(const TMatrix& m) {
    if (m.Rows() == 0)
        throw std::invalid_argument("an empty matrix has no eigenvalue");
    return EigenSolver(ToEigen(m), Eigen::EigenvaluesOnly).eigenvalues()[0];
}

double RepairCorrelationBlock(TMatrix& A, int s, int e) {
    const int n = e - s + 1;
    if (n <= 0)
        return 0.0;
    // The target as the repair reads it; a cell that reads differently is changed even when the
    // block turns out valid.
    MatrixXd target(n, n);
    bool readDifferently = false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double stored = A[s + i][s + j];
            const double value =
                i == j ? 1.0
                       : SanitisedCorrelation(0.5 * (SanitisedCorrelation(stored) +
                                                     SanitisedCorrelation(A[s + j][s + i])));
            readDifferently = readDifferently || !(value == stored);
            target(i, j) = value;
        }

    // Variables with identical rows form one group, represented by its first member.
    std::vector<int> groupOf(static_cast<std::size_t>(n));
    std::vector<int> representatives;
    std::vector<double> sizes;
    for (int i = 0; i < n; ++i) {
        std::size_t group = 0;
        while (group < representatives.size() &&
               target.row(representatives[group]) != target.row(i))
            ++group;
        if (group == representatives.size()) {
            representatives.push_back(i);
            sizes.push_back(0.0);
        }
        groupOf[static_cast<std::size_t>(i)] = static_cast<int>(group);
        sizes[group] += 1.0;
    }
    const Index m = static_cast<Index>(representatives.size());
    MatrixXd merged(m, m);
    for (Index a = 0; a < m; ++a)
        for (Index c = 0; c < m; ++c)
            merged(a, c) = target(representatives[static_cast<std::size_t>(a)],
                                  representatives[static_cast<std::size_t>(c)]);

    MatrixXd repaired = target;
    if (!PositiveSemidefinite(merged)) {
        const MatrixXd nearest =
            Nearest(merged, Eigen::Map<const VectorXd>(sizes.data(), m), kRepairEigenvalueFloor);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                repaired(i, j) = nearest(groupOf[static_cast<std::size_t>(i)],
                                         groupOf[static_cast<std::size_t>(j)]);
    } else if (!readDifferently) {
        return 0.0; // valid as it stands: not one bit changes
    }

    double largestChange = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            largestChange = std::max(largestChange, std::fabs(repaired(i, j) - target(i, j)));
            A[s + i][s + j] = repaired(i, j);
        }
    return largestChange;
}

} // namespace tillwise
